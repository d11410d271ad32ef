// VardoFlashRW: the test-case library that reads a flash range or a named partition of a device
// in FES into a file or into the hex view.
#include <platform/module.h>
#include <vd/export.h>
#include <vd/plugin.h>

#include <mutex>

#include "case_library.h"
#include "ui_event_manager.h"

namespace {

// What Init keeps and what one run leaves for the next: the library-wide state its table demands.
struct Library {
    std::mutex lock;  // guards everything below; runs do not overlap
    CaseHostTables host;
    ResultCallback callback = nullptr;
    CUIEventManager manager;
};

Library& State() {
    static Library library;
    return library;
}

// The library loads the language module from its own folder; it shows no language text, so the
// module is only checked and let go again.
void LoadLanguageModule() {
    void* language = vd_module_load((vd_this_module_dir() + "/Quoin.dll").c_str());
    if (language == nullptr) return;
    vd_module_symbol(language, "GetInterface");
    vd_module_unload(language);
}

int Init(const HostUiInterface* ui, const DeviceCommandInterface* command, const DeviceListInterface* devices,
         const ImageInterface* image, const AdbInterface* /*adb: not given to test-case libraries*/) {
    try {
        Library& library = State();
        std::lock_guard<std::mutex> hold(library.lock);
        library.host.Keep(ui, command, devices, image);
        LoadLanguageModule();
    } catch (...) {
    }
    return 0;
}

int Run(RunContext* context, ResultCallback callback) {
    try {
        if (context == nullptr) return 0;
        Library& library = State();
        std::lock_guard<std::mutex> hold(library.lock);
        library.manager.ParseProperties(context);
        library.callback = callback;
        library.manager.RWThead_s(context, callback, library.host.Reader());
    } catch (...) {
    }
    return 0;
}

int GetInfo(PluginInfo* info) {
    return FillCaseInfo(info,
                        {"vardo", "2017/03/14", "根据用户输入起始地址，读取大小，导出相应区域内容",
                         "{06922BEB-B080-4B07-8315-18C8FB50AE40}", "VardoFlashRW.dll", VD_PLUGIN_STAGE_FES});
}

const PluginInterface kTable = {Init, Run, nullptr, GetInfo};

}  // namespace

VD_EXPORT const PluginInterface* GetInterface(const void* /*unused*/) {
    return &kTable;
}
