#include "program_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vd::test {

namespace fs = std::filesystem;

std::string MakePrivateTempDir(const char* tag) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vd-" + tag + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? buffer.data() : "";
}

void IsolateEnvironment(const std::string& root) {
    fs::create_directories(root + "/run");
    fs::permissions(root + "/run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(root + "/rules");
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("VD_LOG_FILE", (root + "/vardo.log").c_str(), 1);
    setenv("VD_UDEV_RULES_DIRS", (root + "/rules").c_str(), 1);
    setenv("VD_ADB_PROGRAM", (root + "/no-adb").c_str(), 1);
}

std::string BuiltProgramDir() {
    const char* dir = getenv("VD_PROGRAM_DIR");
    return dir && *dir ? dir : "";
}

bool MakeProgramDir(const std::string& dir, const std::vector<std::string>& plugins, std::string* error) {
    std::error_code ec;
    std::string built = BuiltProgramDir();
    if (built.empty() || !fs::is_directory(built)) {
        if (error) *error = "VD_PROGRAM_DIR is not set to the built program directory";
        return false;
    }
    fs::create_directories(dir + "/plugins", ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
        std::string name = entry.path().filename();
        if (name == "plugins") continue;
        if (name == "config") {
            fs::copy(entry.path(), dir + "/config", fs::copy_options::recursive, ec);
        } else {
            fs::create_symlink(entry.path(), dir + "/" + name, ec);
        }
        if (ec) {
            if (error) *error = "cannot mirror " + entry.path().string() + ": " + ec.message();
            return false;
        }
    }
    for (const std::string& plugin : plugins) {
        fs::create_symlink(plugin, dir + "/plugins/" + fs::path(plugin).filename().string(), ec);
        if (ec) {
            if (error) *error = "cannot link plug-in " + plugin + ": " + ec.message();
            return false;
        }
    }
    return true;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vd::test
