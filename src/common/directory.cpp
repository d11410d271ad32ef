/*
 * Copies, deletes and lists directory trees with POSIX calls. Copy and delete check their
 * arguments, then pass paths ending in '/' to a recursive walker, which forms each child path by
 * plain concatenation and adds to one failure count shared by the whole recursion. Both walkers
 * read a folder's names in full before touching its entries and carry on after an entry fails, so
 * a run can end partly done, with the count telling how much was missed. Listing uses the same
 * name reader on a single folder.
 */
#include "common/directory.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// An empty path stays empty; adding '/' to it would turn "here" into the file system root.
std::string with_separator(const char* path) {
    std::string s = path ? path : "";
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// The entry names of a folder other than "." and "..", in byte order; empty (and `readable` false)
// when it cannot be read.
std::vector<std::string> entries_of(const std::string& dir, bool* readable = nullptr) {
    std::vector<std::string> names;
    // Callers form paths as folder + name, so an empty folder string means the current directory.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (readable) *readable = d != nullptr;
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    // Closed before a walker recurses, so a deep tree does not hold one open descriptor per level.
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The absolute form of `path` with its existing part resolved through links.
std::string resolved(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return {};
        absolute = std::string(cwd) + "/" + path;
    }
    while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    std::string tail;
    // Strips the last component into `tail` until the rest exists. With only /a/b present and
    // linked to /r, "/a/b/new/x" fails twice, `tail` grows to "/new/x", and the result is
    // "/r/new/x".
    for (;;) {
        if (char* real = realpath(absolute.c_str(), nullptr)) {
            std::string out = real;
            free(real);
            // Avoids a double slash before `tail`. It also makes "/" itself resolve to an empty
            // text, which CopyDirectory refuses.
            if (out == "/") out.clear();
            return out + tail;
        }
        size_t slash = absolute.rfind('/');
        if (slash == std::string::npos) return {};
        tail = absolute.substr(slash) + tail;
        absolute = slash == 0 ? std::string("/") : absolute.substr(0, slash);
    }
}

// Both paths must come from resolved(). The '/' test after the prefix keeps "/data/ab" from
// counting as inside "/data/a".
bool inside_or_same(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// Copies a regular file's bytes and permission bits; never writes through a link at the target.
bool copy_file(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    // Checks the opened descriptor, not the path, so the type and mode belong to the file actually
    // being read.
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return false;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // write may accept fewer bytes than asked, so the rest is sent from `done` onwards.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    // The mode given to open is reduced by the umask and ignored for an existing file, so the bits
    // are set again.
    if (ok) fchmod(out, st.st_mode & 0777);
    // close can report a delayed write error, so it counts towards the result.
    if (close(out) != 0) ok = false;
    close(in);
    return ok;
}

int copy_tree(const std::string& source, const std::string& target, int& failures) {
    // Fails harmlessly when the target exists, which lets a copy merge into it. If the folder
    // cannot be made, the file copies into it fail and are counted there.
    mkdir(target.c_str(), 0755);
    int copied = 0;
    bool readable = false;
    std::vector<std::string> names = entries_of(source, &readable);
    if (!readable) ++failures;
    for (const std::string& name : names) {
        std::string from = source + name, to = target + name;
        struct stat st {};
        if (lstat(from.c_str(), &st) != 0) {
            ++failures;
        } else if (S_ISDIR(st.st_mode)) {
            copied += copy_tree(from + "/", to + "/", failures);
        } else if (S_ISLNK(st.st_mode)) {
            // A link to a file is copied as the file; a link to a directory is never followed.
            struct stat target_st {};
            if (stat(from.c_str(), &target_st) == 0 && S_ISREG(target_st.st_mode) && copy_file(from, to))
                ++copied;
            else
                ++failures;
        } else if (S_ISREG(st.st_mode) && copy_file(from, to)) {
            ++copied;
        } else {
            ++failures;
        }
    }
    return copied;
}

// Entries go before their folder because rmdir needs it empty. A file that cannot be deleted
// therefore also fails each folder above it: one in top/a/b with `remove_top` set counts 4 (file,
// b, a, top). Removed folders are not in the returned number.
int delete_tree(const std::string& dir, bool remove_top, int& failures) {
    int deleted = 0;
    bool readable = false;
    std::vector<std::string> names = entries_of(dir, &readable);
    if (!readable) ++failures;
    for (const std::string& name : names) {
        std::string path = dir + name;
        struct stat st {};
        // lstat does not follow links, so a link to a folder goes to unlink and its contents stay.
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            deleted += delete_tree(path + "/", true, failures);
        } else if (unlink(path.c_str()) == 0) {
            ++deleted;
        } else {
            ++failures;
        }
    }
    if (remove_top && rmdir(dir.c_str()) != 0) ++failures;
    return deleted;
}

bool starts_with_nocase(const std::string& name, const std::string& prefix) {
    return name.size() >= prefix.size() && strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

int CopyDirectory(const char* source, const char* target, int* failures) {
    int failed = 0;
    if (failures) *failures = 0;
    if (!source || !*source || !target || !*target) {
        if (failures) *failures = 1;
        return -1;
    }
    std::string source_real = resolved(source);
    std::string target_real = resolved(target);
    // Compares real paths, so a link or relative path cannot hide a target inside the source; the
    // walk would then keep descending into its own output.
    if (source_real.empty() || target_real.empty() || inside_or_same(target_real, source_real)) {
        if (failures) *failures = 1;
        return -1;
    }
    int copied = copy_tree(with_separator(source), with_separator(target), failed);
    if (failures) *failures = failed;
    return copied;
}

int DeleteDirectory(const char* directory, int remove_top, int* failures) {
    int failed = 0;
    if (failures) *failures = 0;
    // An empty path would otherwise reach the walker as the current directory.
    if (!directory || !*directory) return 0;
    std::string dir = with_separator(directory);
    struct stat st {};
    // The top itself may be a link to a folder: its entries are not ours to delete.
    if (lstat(directory, &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (failures) *failures = errno == ENOENT ? 0 : 1;
        return 0;
    }
    int deleted = delete_tree(dir, remove_top != 0, failed);
    if (failures) *failures = failed;
    return deleted;
}

int ListFiles(std::vector<std::string>& list, const char* directory, const char* prefix) {
    // The two texts are joined without a separator: "a/b" and "x" list names starting with "bx" in
    // "a/". To list inside a folder, `directory` must end in '/'.
    std::string pattern = std::string(directory ? directory : "") + (prefix ? prefix : "");
    size_t slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    std::string name_prefix = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    for (const std::string& name : entries_of(folder)) {
        if (!starts_with_nocase(name, name_prefix)) continue;
        struct stat st {};
        std::string path = folder + name;
        // stat follows links, so a link to a folder is skipped while a dangling link is listed.
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        list.push_back(name);
    }
    return 0;
}
