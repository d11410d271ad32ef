// Folder extraction: the whole tree is checked first, then written through folder descriptors so no
// link in the destination is ever followed.
#include "rabbet/extract.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <random>
#include <set>

namespace rabbet {
namespace {

constexpr int kMaxDepth = 32;

// What a plan has seen: folders by first cluster, file clusters one by one (so cross-linked files
// cannot make an extraction write more than the volume holds).
struct Seen {
    std::set<uint32_t> folders;
    std::vector<bool> clusters;
};

bool Plan(const FatVolume& volume, const DirEntry& folder, const std::string& prefix, int depth, Seen* seen,
          std::vector<PlannedEntry>* plan, std::string* error) {
    if (depth > kMaxDepth) {
        *error = "folders nested too deep";
        return false;
    }
    // A folder reached twice (a sub-folder pointing at itself, an ancestor or the root) is a loop.
    if (!seen->folders.insert(folder.first_cluster).second) {
        *error = "a folder that contains itself";
        return false;
    }
    std::vector<DirEntry> entries;
    if (!volume.ListFolder(folder, &entries, error)) return false;
    for (const DirEntry& e : entries) {
        if (!SafeName(e.name)) {
            *error = "refused name \"" + e.name + "\"";
            return false;
        }
        const std::string path = prefix.empty() ? e.name : prefix + "/" + e.name;
        plan->push_back({path, e});
        if (e.IsDirectory()) {
            if (!Plan(volume, e, path, depth + 1, seen, plan, error)) return false;
        } else if (!volume.CheckFile(e, &seen->clusters, error)) {
            *error = path + ": " + *error;
            return false;
        }
    }
    return true;
}

std::string TemporaryName() {
    static const char digits[] = "0123456789abcdef";
    std::random_device random;
    std::string name = ".rabbet-";
    for (int i = 0; i < 12; ++i) name += digits[random() & 15];
    return name;
}

bool WriteAll(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n, length -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteFile(const FatVolume& volume, int folder, const PlannedEntry& planned, const std::string& name,
               std::string* error) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = TemporaryName();
        fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *error = planned.path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = volume.ReadFile(
        planned.entry, [fd](const uint8_t* data, size_t length) { return WriteAll(fd, data, length); },
        error);
    ok = (::close(fd) == 0) && ok;
    if (ok && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        *error = planned.path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlinkat(folder, temporary.c_str(), 0);
    return ok;
}

}  // namespace

bool SafeName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return true;
}

bool PlanExtraction(const FatVolume& volume, const DirEntry& folder, std::vector<PlannedEntry>* plan,
                    std::string* error) {
    plan->clear();
    Seen seen;
    return Plan(volume, folder, "", 0, &seen, plan, error);
}

int WritePlan(const FatVolume& volume, const std::vector<PlannedEntry>& plan, const std::string& destination,
              std::string* error) {
    // Trailing separators would make open() follow a link at the last component.
    std::string top = destination;
    while (top.size() > 1 && (top.back() == '/' || top.back() == '\\')) top.pop_back();
    std::map<std::string, int> folders;  // relative folder path -> open descriptor
    const int root = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root < 0) {
        *error = "cannot open the destination: " + std::string(std::strerror(errno));
        return -1;
    }
    folders[""] = root;
    int written = 0;
    for (const PlannedEntry& p : plan) {
        const size_t slash = p.path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : p.path.substr(0, slash);
        const std::string name = slash == std::string::npos ? p.path : p.path.substr(slash + 1);
        auto at = folders.find(parent);
        if (at == folders.end()) {
            *error = p.path + ": its folder was not made";
            written = -1;
            break;
        }
        if (!p.entry.IsDirectory()) {
            if (!WriteFile(volume, at->second, p, name, error)) {
                written = -1;
                break;
            }
            ++written;
            continue;
        }
        if (::mkdirat(at->second, name.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = p.path + ": " + std::strerror(errno);
            written = -1;
            break;
        }
        const int fd = ::openat(at->second, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            *error = p.path + ": not a folder of ours (" + std::strerror(errno) + ")";
            written = -1;
            break;
        }
        folders[p.path] = fd;
    }
    for (auto& [path, fd] : folders) ::close(fd);
    return written;
}

int ExtractFolder(const FatVolume& volume, const std::string& folder, const std::string& destination,
                  std::string* error) {
    DirEntry start;
    if (!volume.FindPath(folder, &start, error)) return -1;
    if (!start.IsDirectory()) {
        *error = folder + " is not a folder";
        return -1;
    }
    std::vector<PlannedEntry> plan;
    if (!PlanExtraction(volume, start, &plan, error)) return -1;
    return WritePlan(volume, plan, destination, error);
}

}  // namespace rabbet
