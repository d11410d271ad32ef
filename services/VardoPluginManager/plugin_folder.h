#pragma once
// The plug-in folder: which modules count as tool plug-ins.
#include <string>
#include <vector>

namespace plugin_manager {

struct PluginCandidate {
    std::string name;         // the folder's name
    std::string module_path;  // <folder>/<name>.so (the loader matches the base name without case)
};

// The plug-in folders directly below `plugins_dir`, in byte order of their names; hidden folders
// and plain files are skipped. An unreadable or missing folder gives none.
std::vector<PluginCandidate> ListPluginFolders(const std::string& plugins_dir);

}  // namespace plugin_manager
