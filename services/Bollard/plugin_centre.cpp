// The plug-in centre: loads the module of a PluginTableRow from the program directory, keeps it
// loaded for the life of the process, and hands out its interface table by GUID text.
#include "vd/plugin_centre.h"

#include <string.h>
#include <strings.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/module.h"
#include "vd/export.h"

namespace {

struct LoadedModule {
    std::string guid;
    std::string file;
    void* handle = nullptr;
    ModuleGetInterfaceFn get_interface = nullptr;
};

struct Registry {
    std::mutex lock;  // protects modules
    std::vector<LoadedModule> modules;
};

Registry& registry() {
    static Registry r;
    return r;
}

// A field of the row up to its NUL, never past its size.
std::string field(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

LoadedModule* find(std::vector<LoadedModule>& modules, const std::string& guid) {
    for (LoadedModule& m : modules)
        if (strcasecmp(m.guid.c_str(), guid.c_str()) == 0) return &m;
    return nullptr;
}

int load_plugin(const PluginTableRow* row) {
    if (!row) return 0;
    std::string guid = field(row->guid, sizeof row->guid);
    std::string file = field(row->module, sizeof row->module);
    if (guid.empty() || file.empty()) return 0;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (find(r.modules, guid)) return 1;
    void* handle = vd_module_load(file.c_str());
    if (!handle) return 0;
    auto get_interface = reinterpret_cast<ModuleGetInterfaceFn>(vd_module_symbol(handle, "GetInterface"));
    if (!get_interface) {
        vd_module_unload(handle);
        return 0;
    }
    r.modules.push_back(LoadedModule{guid, file, handle, get_interface});
    return 1;
}

void* query_interface(const char* guid) {
    if (!guid) return nullptr;
    ModuleGetInterfaceFn get_interface = nullptr;
    std::string text = field(guid, 64);
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        if (LoadedModule* m = find(r.modules, text)) get_interface = m->get_interface;
    }
    // Called outside the lock: a module's GetInterface may itself use the plug-in centre.
    return get_interface ? get_interface(text.c_str()) : nullptr;
}

const PluginCenterInterface kPluginCenter = {load_plugin, query_interface};

}  // namespace

VD_EXPORT const PluginCenterInterface* GetPluginMan(void) {
    return &kPluginCenter;
}
