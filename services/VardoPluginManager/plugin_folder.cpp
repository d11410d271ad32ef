#include "plugin_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace plugin_manager {

std::vector<PluginCandidate> ListPluginFolders(const std::string& plugins_dir) {
    std::vector<PluginCandidate> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(plugins_dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code type_ec;
        if (name.empty() || name[0] == '.' || !it->is_directory(type_ec)) continue;
        found.push_back({name, it->path().string() + "/" + name + ".so"});
    }
    std::sort(found.begin(), found.end(),
              [](const PluginCandidate& a, const PluginCandidate& b) { return a.name < b.name; });
    return found;
}

}  // namespace plugin_manager
