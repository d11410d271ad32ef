/*
 * Picks a per-user folder, creates it without group or other access, and creates or replaces
 * files. The folder location comes from the environment and is checked after creation, because a
 * folder that already existed may have another owner or mode. Replacement writes a temporary file
 * beside the target and renames it over the target only once its contents are synced, so a reader
 * opening the path sees the old or the new contents, not a mixture. Failures come back as an empty
 * string, -1 or false, with the reason in errno.
 */
#include "platform/private_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {
// Creates every missing folder of `path` with mode 0700.
bool make_folders(const std::string& path) {
    // Starting at 1 skips the empty prefix before a leading slash: "/a/b" creates "/a" at position
    // 2 and "/a/b" at position 4.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// A real folder (not a link), ours, without group or other access.
bool is_safe_private_folder(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        errno = EPERM;
        return false;
    }
    return true;
}

// An environment value that is not an absolute path is passed over, so the folder never depends on
// the current directory.
std::string private_dir_location() {
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return std::string(runtime) + "/vardo";
    if (const char* cache = getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return std::string(cache) + "/vardo/run";
    if (const char* home = getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.cache/vardo/run";
    return {};
}
}  // namespace

std::string vd_private_dir() {
    std::string dir = private_dir_location();
    if (dir.empty()) {
        errno = ENOENT;
        return {};
    }
    if (!make_folders(dir) || !is_safe_private_folder(dir)) return {};
    return dir;
}

int vd_create_new_file(const char* path, int mode) {
    if (!path || !*path) {
        errno = EINVAL;
        return -1;
    }
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int vd_create_temp_file(const char* dir, const char* prefix, std::string* path_out) {
    if (!dir || !*dir) {
        errno = EINVAL;
        return -1;
    }
    std::string pattern = std::string(dir) + "/" + (prefix ? prefix : "") + "XXXXXX";
    // mkostemp overwrites the six X characters in place, so pattern holds the real name
    // afterwards.
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (path_out) *path_out = pattern;
    return fd;
}

bool vd_replace_file(const char* path, const void* data, size_t size, int mode) {
    if (!path || !*path || (!data && size)) {
        errno = EINVAL;
        return false;
    }
    std::string target = path;
    size_t slash = target.rfind('/');
    // The temporary file must share the target's folder, since rename cannot cross file systems.
    // "notes" gives ".", "/notes" gives "/", "/a/notes" gives "/a".
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    struct stat st {};
    // An existing regular file keeps its own permission bits; the mode argument counts only for
    // other targets.
    if (lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = int(st.st_mode & 07777);
    std::string temp;
    int fd = vd_create_temp_file(dir.c_str(), ("." + base + ".").c_str(), &temp);
    if (fd < 0) return false;
    const char* bytes = static_cast<const char*>(data);
    size_t left = size;
    bool ok = fchmod(fd, mode_t(mode)) == 0;
    while (ok && left > 0) {
        ssize_t n = write(fd, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        bytes += n;
        left -= size_t(n);
    }
    if (ok) ok = fsync(fd) == 0;
    // The close and unlink below may change errno, so the first failure is kept and restored at
    // the end.
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = saved;
    }
    return ok;
}
