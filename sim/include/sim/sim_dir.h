#pragma once
// The simulator folder and the device paths of simulated devices: the one place for these rules.
//
// - The folder is $VD_SIM_DIR when set, else "devsim" in the per-user private folder
//   (platform/private_dir.h). EnsureSimDir creates a missing folder with mode 0700 and refuses one
//   that is a link, not a folder, not ours, or open to others (the default folder only; a folder
//   named by VD_SIM_DIR belongs to whoever set it and must merely exist or be creatable).
// - Each simulated device serves one Unix stream socket "<name>.sock" in the folder, and its
//   device path is "sim:<name>". A socket appearing is a device arrival; its going, a removal.
//   A re-enumeration (FEL to FES, or back) removes the socket and creates it again.
// - A name is 1 to 63 characters of [A-Za-z0-9._-], not starting with '.'; so a device path is
//   always under 128 bytes and a socket path fits a sockaddr_un when the folder path is short
//   enough (SocketPathFor checks it).
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/private_dir.h"

namespace vd::sim {

inline constexpr std::string_view kDevicePathPrefix = "sim:";
inline constexpr std::string_view kSocketSuffix = ".sock";
inline constexpr size_t kMaxNameLength = 63;
inline constexpr size_t kMaxDevicePath = 127;  // bytes, without the NUL

// True when `name` is a valid device name.
inline bool IsValidDeviceName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength || name[0] == '.') return false;
    for (char ch : name) {
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                  ch == '.' || ch == '_' || ch == '-';
        if (!ok) return false;
    }
    return true;
}

// True when `path` is a simulated device path ("sim:" followed by a valid name).
inline bool IsSimDevicePath(std::string_view path) {
    return path.size() > kDevicePathPrefix.size() &&
           path.substr(0, kDevicePathPrefix.size()) == kDevicePathPrefix &&
           IsValidDeviceName(path.substr(kDevicePathPrefix.size()));
}

// "sim:<name>", or "" for an invalid name.
inline std::string DevicePathFor(std::string_view name) {
    if (!IsValidDeviceName(name)) return {};
    return std::string(kDevicePathPrefix) + std::string(name);
}

// The device name of a socket file name "<name>.sock", or "" when it is not one.
inline std::string NameFromSocketFile(std::string_view file_name) {
    if (file_name.size() <= kSocketSuffix.size() ||
        file_name.substr(file_name.size() - kSocketSuffix.size()) != kSocketSuffix)
        return {};
    std::string_view name = file_name.substr(0, file_name.size() - kSocketSuffix.size());
    return IsValidDeviceName(name) ? std::string(name) : std::string();
}

// The simulator folder path (not created), or "" when the private folder is unusable.
inline std::string SimDir() {
    if (const char* dir = std::getenv("VD_SIM_DIR"); dir && *dir) return dir;
    std::string base = vd_private_dir();
    return base.empty() ? std::string() : base + "/devsim";
}

// Makes sure `dir` exists and is fit for sockets (see above); `error` gets the reason on failure.
inline bool EnsureDir(const std::string& dir, bool private_folder, std::string* error) {
    if (dir.empty()) {
        if (error) *error = "no usable private folder for the simulator";
        return false;
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = "cannot create " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = dir + " is not a folder";
        return false;
    }
    if (private_folder && (st.st_uid != getuid() || (st.st_mode & 077) != 0)) {
        if (error) *error = dir + " is not a private folder of this user";
        return false;
    }
    return true;
}

// SimDir(), created and checked; "" on failure (`error` says why).
inline std::string EnsureSimDir(std::string* error = nullptr) {
    const char* env = std::getenv("VD_SIM_DIR");
    std::string dir = SimDir();
    return EnsureDir(dir, !(env && *env), error) ? dir : std::string();
}

// The socket path of a device path "sim:<name>" in folder `dir` (default: SimDir()); "" when the
// path is not a simulated device path or the socket path would not fit a sockaddr_un.
inline std::string SocketPathFor(std::string_view device_path, const std::string& dir = SimDir()) {
    if (dir.empty() || !IsSimDevicePath(device_path) || device_path.size() > kMaxDevicePath) return {};
    std::string path =
        dir + "/" + std::string(device_path.substr(kDevicePathPrefix.size())) + std::string(kSocketSuffix);
    // Room for the server's staging name ".<name>.sock.new" beside it.
    if (path.size() + 5 >= sizeof(sockaddr_un{}.sun_path)) return {};
    return path;
}

}  // namespace vd::sim
