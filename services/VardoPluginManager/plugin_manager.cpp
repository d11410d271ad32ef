// The plug-in manager module: loads the tool plug-ins and calls their Init with the host tables.
#include "vd/plugin_manager.h"

#include <atomic>
#include <mutex>
#include <string>

#include "common/log_module.h"
#include "platform/module.h"
#include "plugin_folder.h"
#include "vd/export.h"
#include "vd/log.h"

namespace {

using plugin_manager::PluginCandidate;

// The log table variable; set once under the flag, then only read.
const LogInterface* g_log = nullptr;

void LoadLog() {
    static std::once_flag once;
    std::call_once(once, [] { OpenLogModule(&g_log, "VardoPluginManager"); });
}

#define PM_LOG(level, ...) \
    VD_LOG(g_log, level, "plugin_manager.cpp", "CPluginManager::InitPluginManager", __VA_ARGS__)

// Loads one plug-in and calls its Init; true when Init answered 0. A plug-in that fails before Init
// is unloaded; once Init has run it stays loaded whatever it answered, since it may have left
// callbacks with the host tables.
bool StartPlugin(const PluginCandidate& plugin, const HostInterfaceBlock& block) {
    void* module = vd_module_load(plugin.module_path.c_str());
    if (!module) {
        PM_LOG(VD_LOG_ERROR, "plug-in \"%s\" not loaded: %s", plugin.name.c_str(), vd_module_error());
        return false;
    }
    auto get = reinterpret_cast<PluginGetInterfaceFn>(vd_module_symbol(module, "GetInterface"));
    const PluginInterface* table = get ? get(nullptr) : nullptr;
    if (!table || !table->Init) {
        PM_LOG(VD_LOG_ERROR, "plug-in \"%s\" skipped: %s", plugin.name.c_str(),
               !get     ? "no GetInterface"
               : !table ? "no interface table"
                        : "no Init slot");
        vd_module_unload(module);
        return false;
    }
    int answer = -1;
    try {
        answer = table->Init(block.ui, block.command, block.devices, block.image, block.adb);
    } catch (...) {
        PM_LOG(VD_LOG_ERROR, "plug-in \"%s\": Init threw", plugin.name.c_str());
        return false;
    }
    if (answer != 0) {
        PM_LOG(VD_LOG_ERROR, "plug-in \"%s\": Init answered %d", plugin.name.c_str(), answer);
        return false;
    }
    PM_LOG(VD_LOG_INFO, "plug-in \"%s\" started", plugin.name.c_str());
    return true;
}

int InitPluginManager(const HostInterfaceBlock* block) {
    // Plug-ins are initialised once per process: a second Init would register their callbacks twice.
    static std::atomic<bool> started{false};
    if (!block || started.exchange(true)) return -1;
    try {
        LoadLog();
        HostInterfaceBlock tables = *block;  // the block is only lent for this call
        std::string dir = vd_program_dir() + "/" VD_PLUGIN_FOLDER;
        int ready = 0;
        for (const PluginCandidate& plugin : plugin_manager::ListPluginFolders(dir))
            if (StartPlugin(plugin, tables)) ++ready;
        PM_LOG(VD_LOG_INFO, "%d plug-in(s) started from %s", ready, dir.c_str());
        return ready;
    } catch (...) {
        return -1;
    }
}

const PluginManagerInterface kPluginManager = {InitPluginManager};

}  // namespace

VD_EXPORT const PluginManagerInterface* GetInterface(const void* /*unused*/) {
    return &kPluginManager;
}
