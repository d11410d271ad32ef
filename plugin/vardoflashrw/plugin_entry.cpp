// VardoFlashRW: the test-case library that reads a flash range or a named partition of a device
// in FES into a file or into the hex view.
#include <platform/module.h>
#include <vd/export.h>
#include <vd/plugin.h>

#include <cstring>
#include <mutex>

#include "ui_event_manager.h"

namespace {

// What Init keeps and what one run leaves for the next: the library-wide state its table demands.
struct Library {
    std::mutex lock;  // guards everything below; runs do not overlap
    const HostUiInterface* ui = nullptr;
    const DeviceCommandInterface* command = nullptr;
    const DeviceListInterface* devices = nullptr;
    const ImageInterface* image = nullptr;
    ResultCallback callback = nullptr;
    CUIEventManager manager;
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
        library.ui = ui;
        library.command = command;
        library.devices = devices;
        library.image = image;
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
        library.manager.RWThead_s(context, callback, ReaderTables{library.command, library.image});
    } catch (...) {
    }
    return 0;
}

int GetInfo(PluginInfo* info) {
    if (info == nullptr) return -1;
    std::memset(info, 0, sizeof *info);
    Put(info->author, "vardo");
    Put(info->date, "2017/03/14");
    Put(info->description, "根据用户输入起始地址，读取大小，导出相应区域内容");
    Put(info->guid, "{06922BEB-B080-4B07-8315-18C8FB50AE40}");
    Put(info->module, "VardoFlashRW.dll");
    Put(info->stage, VD_PLUGIN_STAGE_FES);
    info->stop_enable = 0;
    return 0;
}

const PluginInterface kTable = {Init, Run, nullptr, GetInfo};

}  // namespace

VD_EXPORT const PluginInterface* GetInterface(const void* /*unused*/) {
    return &kTable;
}
