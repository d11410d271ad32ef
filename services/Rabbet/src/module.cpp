// The module "Rabbet": FileSystemInterface over FatVolume. Handles are numbers handed out as
// pointers and looked up in a table, so a stale or foreign handle is refused.
#include <vd/export.h>
#include <vd/file_system.h>
#include <vd/log.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "rabbet/extract.h"
#include "rabbet/fat_volume.h"

namespace {

struct OpenVolume {
    std::mutex lock;  // serialises the calls on one handle
    std::unique_ptr<rabbet::FatVolume> volume;
};

// The open handles: the one piece of state the table's handles demand.
struct HandleTable {
    std::mutex lock;  // guards next and open
    uintptr_t next = 1;
    std::map<uintptr_t, std::shared_ptr<OpenVolume>> open;

    std::shared_ptr<OpenVolume> Find(void* handle) {
        std::lock_guard<std::mutex> hold(lock);
        auto found = open.find(reinterpret_cast<uintptr_t>(handle));
        return found == open.end() ? nullptr : found->second;
    }
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

void* OpenFsImage(const char* path) {
    try {
        std::string error;
        auto source = rabbet::OpenFileSource(path, &error);
        if (!source) return nullptr;
        auto opened = std::make_shared<OpenVolume>();
        opened->volume = rabbet::FatVolume::Open(std::move(source), &error);
        if (!opened->volume) return nullptr;
        HandleTable& table = Handles();
        std::lock_guard<std::mutex> hold(table.lock);
        const uintptr_t id = table.next++;
        table.open[id] = std::move(opened);
        return reinterpret_cast<void*>(id);
    } catch (...) {
        return nullptr;
    }
}

int Reserved1() {
    return -2;
}

int CloseFsImage(void* handle) {
    try {
        HandleTable& table = Handles();
        std::shared_ptr<OpenVolume> closed;  // released after the lock, once running calls are done
        std::lock_guard<std::mutex> hold(table.lock);
        auto found = table.open.find(reinterpret_cast<uintptr_t>(handle));
        if (found == table.open.end()) return -1;
        closed = std::move(found->second);
        table.open.erase(found);
        return 0;
    } catch (...) {
        return -1;
    }
}

int ExtractFsFolder(void* handle, const char* folder, const char* destination) {
    try {
        if (folder == nullptr || destination == nullptr) return -1;
        std::shared_ptr<OpenVolume> opened = Handles().Find(handle);
        if (!opened) return -1;
        std::lock_guard<std::mutex> hold(opened->lock);
        std::string error;
        return rabbet::ExtractFolder(*opened->volume, folder, destination, &error);
    } catch (...) {
        return -1;
    }
}

const FileSystemInterface kTable = {OpenFsImage, Reserved1, CloseFsImage, ExtractFsFolder};

}  // namespace

VD_EXPORT const FileSystemInterface* GetInterface(const void* /*unused*/) {
    return &kTable;
}
