// VardoPrivateRW: the test-case library that shows the key files kept in the private partition of
// a device in FES.
#include <vd/export.h>
#include <vd/plugin.h>

#include <mutex>

#include "case_library.h"
#include "event_manager_rw.h"

namespace {

// The library-wide state its table demands: the tables of Init, the file-system module and the
// callback of the last run.
struct Library {
    std::mutex lock;  // guards everything below; runs do not overlap
    CaseHostTables host;
    ResultCallback callback = nullptr;
    CEventManagerRW manager;
};

Library& State() {
    static Library library;
    return library;
}

int Init(const HostUiInterface* ui, const DeviceCommandInterface* command, const DeviceListInterface* devices,
         const ImageInterface* image, const AdbInterface* /*adb: not given to test-case libraries*/) {
    try {
        Library& library = State();
        std::lock_guard<std::mutex> hold(library.lock);
        library.host.Keep(ui, command, devices, image);
        library.manager.SetTables(library.host.Reader());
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
    return FillCaseInfo(info,
                        {"vardo", "2017/03/15", "read the key in private partition",
                         "B0948CE2-A725-464E-BA37-7256CBDAC46F", "VardoPrivateRW", VD_PLUGIN_STAGE_FES});
}

const PluginInterface kTable = {Init, Run, nullptr, GetInfo};

}  // namespace

VD_EXPORT const PluginInterface* GetInterface(const void* /*unused*/) {
    return &kTable;
}
