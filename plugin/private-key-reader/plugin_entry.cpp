// VardoPrivateRW: the test-case library that shows the key files kept in the private partition of
// a device in FES.
#include <vd/export.h>
#include <vd/plugin.h>

#include <cstring>
#include <mutex>

#include "event_manager_rw.h"

namespace {

// The library-wide state its table demands: the tables of Init, the file-system module and the
// callback of the last run.
struct Library {
    std::mutex lock;  // guards everything below; runs do not overlap
    const HostUiInterface* ui = nullptr;
    const DeviceCommandInterface* command = nullptr;
    const DeviceListInterface* devices = nullptr;
    const ImageInterface* image = nullptr;
    ResultCallback callback = nullptr;
    CEventManagerRW manager;
};

Library& State() {
    static Library library;
    return library;
}

template <size_t N>
void Put(char (&field)[N], const char* text) {
    std::strncpy(field, text, N - 1);
    field[N - 1] = '\0';
}

int Init(const HostUiInterface* ui, const DeviceCommandInterface* command, const DeviceListInterface* devices,
         const ImageInterface* image, const AdbInterface* /*adb: not given to test-case libraries*/) {
    try {
        Library& library = State();
        std::lock_guard<std::mutex> hold(library.lock);
        library.ui = ui;
        library.command = command;
        library.devices = devices;
        library.image = image;
        library.manager.SetTables(ReaderTables{command, image});
        library.manager.Initialize();
    } catch (...) {
    }
    return 0;
}

int Run(RunContext* context, ResultCallback callback) {
    try {
        if (context == nullptr) return 0;
        Library& library = State();
        std::lock_guard<std::mutex> hold(library.lock);
        library.callback = callback;
        library.manager.Run(context, callback);
    } catch (...) {
    }
    return 0;
}

int GetInfo(PluginInfo* info) {
    if (info == nullptr) return -1;
    std::memset(info, 0, sizeof *info);
    Put(info->author, "vardo");
    Put(info->date, "2017/03/15");
    Put(info->description, "read the key in private partition");
    Put(info->guid, "B0948CE2-A725-464E-BA37-7256CBDAC46F");
    Put(info->module, "VardoPrivateRW");
    Put(info->stage, VD_PLUGIN_STAGE_FES);
    info->stop_enable = 0;
    return 0;
}

const PluginInterface kTable = {Init, Run, nullptr, GetInfo};

}  // namespace

VD_EXPORT const PluginInterface* GetInterface(const void* /*unused*/) {
    return &kTable;
}
