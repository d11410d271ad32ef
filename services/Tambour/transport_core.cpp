// Handle table, validation and per-handle serialisation of the USB transport.
#include "transport_core.h"

#include <cstring>
#include <new>

namespace vd::tambour {

// An open handle. Calls on it are serialised by call_mutex; Close does not take that lock, so it
// can end a transfer that holds it. The link is released when the last user lets go.
struct Transport::Entry {
    const Backend* backend = nullptr;
    Link* link = nullptr;
    std::mutex call_mutex;  // serialises the transfers of this handle
    std::atomic<bool> closed{false};

    ~Entry() {
        if (link) backend->close(link);
    }
};

namespace {

// Handle value: generation in the high bits, slot index + 1 in the low 16 bits; never 0.
uintptr_t EncodeHandle(size_t index, uint32_t generation) {
    return (static_cast<uintptr_t>(generation) << 16) | static_cast<uintptr_t>(index + 1);
}

}  // namespace

Transport::Transport(std::vector<const Backend*> backends)
    : backends_(std::move(backends)), slots_(kMaxHandles) {}

Transport::~Transport() {
    std::vector<std::shared_ptr<Entry>> open;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& slot : slots_)
            if (slot.entry) open.push_back(std::move(slot.entry));
    }
    for (auto& entry : open) {
        entry->closed = true;
        entry->backend->cancel(entry->link);
    }
}

std::shared_ptr<Transport::Entry> Transport::Acquire(const FexHandle* handle) const {
    if (!handle || !*handle) return nullptr;
    auto value = reinterpret_cast<uintptr_t>(*handle);
    size_t index = (value & 0xFFFF) - 1;
    uintptr_t generation = value >> 16;
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= slots_.size() || slots_[index].generation != generation) return nullptr;
    return slots_[index].entry;
}

size_t Transport::OpenCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const auto& slot : slots_) n += slot.entry ? 1 : 0;
    return n;
}

int Transport::Open(FexHandle* handle, const char* device_path) {
    if (!handle) return VD_FEX_ERR_ARGUMENT;
    *handle = nullptr;
    if (!device_path || !*device_path || strnlen(device_path, 128) >= 128) return VD_FEX_ERR_ARGUMENT;
    const Backend* backend = nullptr;
    for (const Backend* b : backends_)
        if (b->claims(device_path)) {
            backend = b;
            break;
        }
    if (!backend) return VD_FEX_ERR_NO_DEVICE;
    std::shared_ptr<Entry> entry;
    try {
        entry = std::make_shared<Entry>();
    } catch (const std::bad_alloc&) {
        return VD_FEX_ERR_NO_MEMORY;
    }
    entry->backend = backend;
    Link* link = nullptr;
    if (int rc = backend->open(backend->context, device_path, &link)) return rc;
    entry->link = link;
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (slot.entry) continue;
        slot.entry = std::move(entry);
        *handle = reinterpret_cast<FexHandle>(EncodeHandle(i, slot.generation));
        return VD_FEX_OK;
    }
    return VD_FEX_ERR_NO_MEMORY;  // entry (and its link) released on return
}

int Transport::Close(FexHandle* handle) {
    std::shared_ptr<Entry> entry = Acquire(handle);
    if (!entry) return handle ? VD_FEX_ERR_HANDLE : VD_FEX_ERR_ARGUMENT;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t index = (reinterpret_cast<uintptr_t>(*handle) & 0xFFFF) - 1;
        Slot& slot = slots_[index];
        if (slot.entry != entry) return VD_FEX_ERR_HANDLE;  // closed by another thread meanwhile
        slot.entry.reset();
        slot.generation = (slot.generation + 1) & 0x7FFFFFFF;
        if (slot.generation == 0) slot.generation = 1;
    }
    entry->closed = true;
    entry->backend->cancel(entry->link);  // a pending transfer ends now
    *handle = nullptr;
    return VD_FEX_OK;
}

int Transport::WithLink(const FexHandle* handle, const std::function<int(const Backend&, Link*)>& fn) {
    std::shared_ptr<Entry> entry = Acquire(handle);
    if (!entry) return handle ? VD_FEX_ERR_HANDLE : VD_FEX_ERR_ARGUMENT;
    std::lock_guard<std::mutex> lock(entry->call_mutex);
    if (entry->closed) return VD_FEX_ERR_CLOSED;
    int rc = fn(*entry->backend, entry->link);
    if (rc != VD_FEX_OK && entry->closed) return VD_FEX_ERR_CLOSED;
    return rc;
}

int Transport::Send(FexHandle* handle, const void* buffer, uint32_t length, uint32_t* count) {
    if (count) *count = 0;
    if (!buffer && length > 0) return VD_FEX_ERR_ARGUMENT;
    return WithLink(handle, [&](const Backend& backend, Link* link) {
        uint32_t done = 0;
        int rc = backend.send(link, buffer, length, &done);
        if (count) *count = done;
        return rc;
    });
}

int Transport::Recv(FexHandle* handle, void* buffer, uint32_t length, uint32_t* count) {
    if (count) *count = 0;
    if (!buffer && length > 0) return VD_FEX_ERR_ARGUMENT;
    return WithLink(handle, [&](const Backend& backend, Link* link) {
        uint32_t done = 0;
        int rc = backend.recv(link, buffer, length, &done);
        if (count) *count = done;
        return rc;
    });
}

int Transport::Transmit(FexHandle* handle, void* buffer, uint32_t length, int flag) {
    return flag == VD_FEX_TRANSMIT_TO_DEVICE ? Send(handle, buffer, length, nullptr)
                                             : Recv(handle, buffer, length, nullptr);
}

}  // namespace vd::tambour
