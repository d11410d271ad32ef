#include "library_state.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace vd::command {

const LogInterface* g_log = nullptr;

namespace {

std::atomic<const FexTransportInterface*> g_transport{nullptr};
std::atomic<const ImageInterface*> g_image{nullptr};

struct ImagePathField {
    std::mutex mutex;
    char path[kImagePathCapacity] = {};  // guarded by mutex
};

ImagePathField& imagePathField() {
    static ImagePathField field;
    return field;
}

}  // namespace

const FexTransportInterface* transportTable() {
    return g_transport.load(std::memory_order_acquire);
}
const ImageInterface* imageTable() {
    return g_image.load(std::memory_order_acquire);
}

void setTables(const FexTransportInterface* transport, const ImageInterface* image) {
    g_transport.store(transport, std::memory_order_release);
    g_image.store(image, std::memory_order_release);
}

void setImageTable(const ImageInterface* image) {
    g_image.store(image, std::memory_order_release);
}

bool setImagePath(const char* path) {
    if (!fitsField(path, kImagePathCapacity)) return false;
    ImagePathField& field = imagePathField();
    std::lock_guard<std::mutex> hold(field.mutex);
    std::memset(field.path, 0, sizeof field.path);
    std::memcpy(field.path, path, std::strlen(path));
    return true;
}

std::string imagePath() {
    ImagePathField& field = imagePathField();
    std::lock_guard<std::mutex> hold(field.mutex);
    return std::string(field.path);
}

}  // namespace vd::command
