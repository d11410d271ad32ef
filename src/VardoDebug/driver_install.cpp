/*
 * Finds out whether a udev rule for the device is installed, and runs the script that installs
 * one. The check reads the .rules files of each folder in turn and stops at the first match; it
 * looks at text only and does not ask udev.
 */
#include "driver_install.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/module_dir.h"
#include "platform/process.h"

namespace vardodebug {

namespace {

std::vector<std::string> RuleFolders() {
    // A variable that is set but empty counts as not set, and empty parts between colons are
    // dropped.
    const char* custom = getenv("VD_UDEV_RULES_DIRS");
    std::string list = custom && *custom
                           ? custom
                           : "/etc/udev/rules.d:/run/udev/rules.d:/usr/lib/udev/rules.d:/lib/udev/rules.d";
    std::vector<std::string> folders;
    std::stringstream in(list);
    for (std::string folder; std::getline(in, folder, ':');)
        if (!folder.empty()) folders.push_back(folder);
    return folders;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A rule line that names the device's vendor and product ids (any letter case).
bool FileHasDeviceRule(const std::string& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::string l = Lower(line);
        // Only a '#' in the first column marks a comment here.
        if (l.find('#') == 0) continue;
        // Both ids must stand on the same line. The search text is lower case because the line was
        // lowered first, so ATTRS{idVendor}=="C0DE" matches as well.
        if (l.find("idvendor}==\"c0de\"") != std::string::npos &&
            l.find("idproduct}==\"efe8\"") != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

int CheckDeviceDriver() {
    for (const std::string& folder : RuleFolders()) {
        DIR* dir = opendir(folder.c_str());
        // A folder that does not exist is passed over, so 0 also results when none can be opened.
        if (!dir) continue;
        bool found = false;
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // The size test keeps the subtraction from wrapping and leaves out a file called just
            // ".rules".
            if (name.size() > 6 && name.compare(name.size() - 6, 6, ".rules") == 0 &&
                FileHasDeviceRule(folder + "/" + name)) {
                found = true;
                break;
            }
        }
        closedir(dir);
        if (found) return 1;
    }
    return 0;
}

bool RunDriverInstall() {
    char script[1024];
    char folder[1024];
    if (GetModuleDir("install-udev-rule.sh", script, sizeof script) < 0 ||
        GetModuleDir("", folder, sizeof folder) < 0)
        return false;
    VdProcessOptions options;
    options.argv = {"pkexec", script};
    options.working_dir = folder;
    // The UI waits, as for any installer; pkexec's own agent asks for the password.
    return vd_process_run(options).ok();
}

}  // namespace vardodebug
