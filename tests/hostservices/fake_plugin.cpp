// A tool plug-in for the plug-in manager tests. Built several times: FAKE_INIT_RESULT is what Init
// answers, FAKE_NO_INIT leaves the Init slot empty, FAKE_NO_ENTRY leaves out GetInterface. Init
// reports to the test program's HsRecordPluginInit (found at run time) with the plug-in's folder.
#include <dlfcn.h>

#include <string>

#include "platform/module.h"
#include "vd/export.h"
#include "vd/plugin.h"

namespace {

using RecordFn = void (*)(const char* folder, const void* const tables[5]);

[[maybe_unused]] int Init(const HostUiInterface* ui, const DeviceCommandInterface* command,
                          const DeviceListInterface* devices, const ImageInterface* image,
                          const AdbInterface* adb) {
    const void* tables[5] = {ui, command, devices, image, adb};
    auto record = reinterpret_cast<RecordFn>(dlsym(RTLD_DEFAULT, "HsRecordPluginInit"));
    std::string folder = vd_this_module_dir();
    if (record) record(folder.c_str(), tables);
    return FAKE_INIT_RESULT;
}

#ifdef FAKE_NO_INIT
const PluginInterface kTable = {nullptr, nullptr, nullptr, nullptr};
#else
const PluginInterface kTable = {Init, nullptr, nullptr, nullptr};
#endif

}  // namespace

#ifndef FAKE_NO_ENTRY
VD_EXPORT const PluginInterface* GetInterface(const void* /*unused*/) {
    return &kTable;
}
#else
VD_EXPORT int NotTheEntry(void) {
    return kTable.Init ? 1 : 0;
}
#endif
