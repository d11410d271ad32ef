#include "platform/module.h"

#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

namespace {
thread_local std::string t_module_error;

struct ProgramDirOverride {
    std::mutex lock;  // protects dir
    std::string dir;
};

ProgramDirOverride& program_dir_override() {
    static ProgramDirOverride o;
    return o;
}

bool ends_with_nocase(const std::string& s, const char* suffix) {
    size_t n = strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

std::string strip_trailing_slashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// "X.dll" -> "X.so"; no extension -> ".so" appended; other extensions stay.
std::string module_file_name(std::string base) {
    if (ends_with_nocase(base, ".dll")) return base.substr(0, base.size() - 4) + ".so";
    if (base.find('.') == std::string::npos) return base + ".so";
    return base;
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string join_path(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Finds `name` in `dir`, exactly or else without regard to ASCII case.
std::string find_in_dir(const std::string& dir, const std::string& name) {
    std::string exact = join_path(dir, name);
    if (is_regular_file(exact)) return exact;
    DIR* d = opendir(dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            std::string candidate = join_path(dir, e->d_name);
            if (is_regular_file(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    closedir(d);
    return found;
}
}  // namespace

std::string vd_module_resolve(const char* name) {
    if (!name || !*name) return {};
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? vd_program_dir()
                      : slash == 0               ? std::string("/")
                                                 : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) return {};
    if (dir.empty()) return {};
    std::string file = module_file_name(base);
    std::string found = find_in_dir(dir, file);
    if (found.empty() && file != base) found = find_in_dir(dir, base);
    return found;
}

void* vd_module_load(const char* name) {
    std::string path = vd_module_resolve(name);
    if (path.empty()) {
        t_module_error = std::string("module not found: ") + (name ? name : "(null)");
        return nullptr;
    }
    // dlopen with a path containing '/' never searches LD_LIBRARY_PATH or the system folders.
    if (path.find('/') == std::string::npos) path = "./" + path;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* err = dlerror();
        t_module_error = err ? err : "dlopen failed";
        return nullptr;
    }
    t_module_error.clear();
    return handle;
}

void* vd_module_symbol(void* module, const char* symbol) {
    if (!module || !symbol) {
        t_module_error = "no module or symbol";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(module, symbol);
    if (!address) {
        const char* err = dlerror();
        t_module_error = err ? err : std::string("symbol not found: ") + symbol;
        return nullptr;
    }
    return address;
}

void vd_module_unload(void* module) {
    if (module) dlclose(module);
}

const char* vd_module_error() {
    return t_module_error.c_str();
}

std::string vd_program_dir() {
    {
        ProgramDirOverride& o = program_dir_override();
        std::lock_guard<std::mutex> guard(o.lock);
        if (!o.dir.empty()) return o.dir;
    }
    if (const char* env = getenv("VD_PROGRAM_DIR"); env && *env) return strip_trailing_slashes(env);
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string exe(buffer, size_t(n));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

void vd_set_program_dir(const char* dir) {
    ProgramDirOverride& o = program_dir_override();
    std::lock_guard<std::mutex> guard(o.lock);
    o.dir = dir && *dir ? strip_trailing_slashes(dir) : std::string();
}

std::string vd_module_dir_of(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
    std::string file = info.dli_fname;
    // The main program's own name may come back without a folder: use its real path.
    if (file.find('/') == std::string::npos) {
        char buffer[4096];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0) return {};
        file.assign(buffer, size_t(n));
    }
    char* real = realpath(file.c_str(), nullptr);
    if (real) {
        file = real;
        free(real);
    }
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}
