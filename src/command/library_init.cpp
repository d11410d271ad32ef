#include "library_init.h"

#include <string>

#include <common/log_module.h>
#include <platform/module.h>

#include "library_state.h"

#define INIT_LOG(level, function, ...) VD_LOG(g_log, level, "VardoCommand", function, __VA_ARGS__)

namespace vd::command {

namespace {

// The log module lives beside the program; it is looked up on every Init, and a missing one leaves
// the log table variable as it was.
void loadLogModule() {
    if (const LogInterface* table = FetchLogTable()) g_log = table;
}

// Loads `file` by name and asks its GetInterface for `guid`; NULL (logged) when either is missing.
// The module stays loaded for the life of the process, like every module of the system.
const void* loadInterface(const char* file, const char* guid, const char* function) {
    void* module = vd_module_load(file);
    if (module == nullptr) {
        INIT_LOG(VD_LOG_ERROR, function, "can't load %s: %s", file, vd_module_error());
        return nullptr;
    }
    using GetInterfaceFn = const void* (*)(const void*);
    auto getInterface = reinterpret_cast<GetInterfaceFn>(vd_module_symbol(module, "GetInterface"));
    if (getInterface == nullptr) {
        INIT_LOG(VD_LOG_ERROR, function, "can't find GetInterface fun from %s", file);
        return nullptr;
    }
    return getInterface(guid);
}

}  // namespace

int initLibrary(const FexTransportInterface* transport, const ImageInterface* image) {
    loadLogModule();
    if (g_log != nullptr) g_log->InitLog(&g_log, "vardocommand", nullptr);
    if (image == nullptr)
        image = static_cast<const ImageInterface*>(
            loadInterface("Mortise64.dll", VD_IMAGE_INTERFACE_GUID, "GetImageInterface"));
    if (transport == nullptr)
        transport = static_cast<const FexTransportInterface*>(
            loadInterface("Tambour.dll", VD_TRANSPORT_INTERFACE_GUID, "GetEfexInterface"));
    setTables(transport, image);
    return 0;
}

}  // namespace vd::command
