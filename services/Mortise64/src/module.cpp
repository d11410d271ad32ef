// Mortise64: the ImageInterface table over the image reader. An image handle owns a reader and
// the items opened on it; each item keeps its own read position.
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "common/log_module.h"
#include "platform/debug_output.h"
#include "vd/export.h"
#include "vd/image.h"
#include "vdimage/reader.h"

namespace {

struct OpenedItem {
    size_t index;
    uint64_t length;
    std::mutex lock;        // serialises reads of this item
    uint64_t position = 0;  // guarded by lock: where the next ReadItem starts
};

struct ImageHandle {
    std::unique_ptr<vdimage::ImageReader> reader;
    std::mutex lock;  // guards items
    std::unordered_map<void*, std::shared_ptr<OpenedItem>> items;
};

// The log table of the program directory's log module, loaded at the first line (NULL when missing).
const LogInterface*& ImageLog() {
    // Written once under the flag, then only read; the log module stays loaded for the process.
    static const LogInterface* log = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { OpenLogModule(&log, "Mortise64"); });
    return log;
}

// A refused image is worth a log line: callers only see NULL. Without a log module the line goes to
// the debugger output.
void LogRefusal(const char* function, const char* path, const std::string& reason) {
    const char* shown = path ? path : "(null)";
    const LogInterface*& log = ImageLog();
    if (log)
        VD_LOG(log, VD_LOG_ERROR, "Mortise64", function, "refused image %s: %s", shown, reason.c_str());
    else
        vd_debug_printf("Mortise64: %s: %s: %s\n", function, shown, reason.c_str());
}

ImageHandle* AsImage(void* image) {
    return static_cast<ImageHandle*>(image);
}

// The item if it is open on this image; it stays alive for the caller even if closed meanwhile.
std::shared_ptr<OpenedItem> FindOpened(void* image, void* item) {
    if (!image || !item) return nullptr;
    ImageHandle* handle = AsImage(image);
    std::lock_guard<std::mutex> guard(handle->lock);
    auto it = handle->items.find(item);
    return it == handle->items.end() ? nullptr : it->second;
}

void* OpenImage(const char* path) {
    if (!path) return nullptr;
    try {
        std::string error;
        auto reader = vdimage::ImageReader::Open(path, &error);
        if (!reader) {
            LogRefusal("OpenImage", path, error);
            return nullptr;
        }
        auto handle = std::make_unique<ImageHandle>();
        handle->reader = std::move(reader);
        return handle.release();
    } catch (const std::exception& e) {
        LogRefusal("OpenImage", path, e.what());
        return nullptr;
    }
}

void* OpenItem(void* image, const char* main_type, const char* sub_type) {
    if (!image || !main_type || !sub_type) return nullptr;
    ImageHandle* handle = AsImage(image);
    const long index = handle->reader->Find(vdimage::BoundedText(main_type, vdimage::kMainTypeSize),
                                            vdimage::BoundedText(sub_type, vdimage::kSubTypeSize));
    if (index < 0) return nullptr;
    try {
        auto item = std::make_shared<OpenedItem>();
        item->index = static_cast<size_t>(index);
        item->length = handle->reader->items()[item->index].length;
        std::lock_guard<std::mutex> guard(handle->lock);
        void* key = item.get();
        handle->items.emplace(key, std::move(item));
        return key;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

uint64_t GetItemLength(void* image, void* item) {
    auto opened = FindOpened(image, item);
    return opened ? opened->length : 0;
}

uint64_t ReadItem(void* image, void* item, void* buffer, uint64_t length) {
    auto opened = FindOpened(image, item);
    if (!opened || !buffer || length == 0) return 0;
    std::lock_guard<std::mutex> guard(opened->lock);
    const int64_t n = AsImage(image)->reader->ReadAt(opened->index, opened->position, buffer, length);
    if (n <= 0) return 0;
    opened->position += static_cast<uint64_t>(n);
    return static_cast<uint64_t>(n);
}

int CloseItem(void* image, void* item) {
    if (!image || !item) return -1;
    ImageHandle* handle = AsImage(image);
    std::lock_guard<std::mutex> guard(handle->lock);
    return handle->items.erase(item) == 1 ? 0 : -1;
}

int CloseImage(void* image) {
    if (!image) return -1;
    delete AsImage(image);
    return 0;
}

const ImageInterface kImageInterface = {OpenImage, OpenItem, GetItemLength, ReadItem, CloseItem, CloseImage};

}  // namespace

VD_EXPORT const ImageInterface* GetInterface(const void* /*guid_text*/) {
    return &kImageInterface;
}
