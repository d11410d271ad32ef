#pragma once
// The core of the USB transport: it validates every call, owns the handle table and the per-handle
// locks, frames FEL requests, and calls a backend through one table of operations. The module's
// C table (tambour_module.cpp) forwards here; tests build a Transport over any backend.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "vd/transport.h"

namespace vd::tambour {

// One open device as a backend sees it; each backend derives its own state from it.
struct Link {};

// A backend: the operations one kind of device path needs. Results are VD_FEX_* values; no entry
// throws. `context` is handed back to open.
struct Backend {
    const char* name;
    const void* context;
    // True when this backend serves `path` (called for every open, in backend order).
    bool (*claims)(const char* path);
    // Opens the device behind `path`; on success stores a new link in *link and returns 0. On
    // failure returns VD_FEX_ERR_NO_DEVICE (nothing there, or the device refused) or another
    // error, and *link is untouched.
    int (*open)(const void* context, const char* path, Link** link);
    // One transfer of `length` bytes to the device. *count receives the bytes the device took;
    // fewer than `length` returns VD_FEX_ERR_SHORT. Blocks until done, failed or cancelled.
    // A backend may instead return once the bytes are on their way, with *count = `length`: a
    // failure of the device to take them is then the result of the link's next recv (or of a
    // later send), and the device sees none of the transfers sent between the two.
    int (*send)(Link* link, const void* buffer, uint32_t length, uint32_t* count);
    // One transfer from the device of at most `length` bytes. *count receives the bytes that came;
    // fewer than `length` returns VD_FEX_ERR_SHORT. Blocks until done, failed or cancelled.
    int (*recv)(Link* link, void* buffer, uint32_t length, uint32_t* count);
    // Ends a transfer pending on `link` at once and makes later ones fail. Safe from any thread
    // while send/recv run on another; may be called once.
    void (*cancel)(Link* link);
    // Releases the link. No transfer runs on it any more (the core guarantees it).
    void (*close)(Link* link);
};

class Transport {
  public:
    explicit Transport(std::vector<const Backend*> backends);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    int Open(FexHandle* handle, const char* device_path);
    int Close(FexHandle* handle);
    int Send(FexHandle* handle, const void* buffer, uint32_t length, uint32_t* count);
    int Recv(FexHandle* handle, void* buffer, uint32_t length, uint32_t* count);
    int Transmit(FexHandle* handle, void* buffer, uint32_t length, int flag);
    int FelRequest(FexHandle* handle, const void* request, void* buffer, uint32_t length);

    // Open handles (for tests: nothing leaks).
    size_t OpenCount() const;

    static constexpr size_t kMaxHandles = 1024;

  private:
    struct Entry;
    std::shared_ptr<Entry> Acquire(const FexHandle* handle) const;
    // Runs `fn` on the handle's backend and link under the handle's call lock; maps a failure of
    // a handle closed meanwhile to VD_FEX_ERR_CLOSED.
    int WithLink(const FexHandle* handle, const std::function<int(const Backend&, Link*)>& fn);

    std::vector<const Backend*> backends_;
    mutable std::mutex mutex_;  // guards slots_
    struct Slot {
        uint32_t generation = 1;
        std::shared_ptr<Entry> entry;
    };
    std::vector<Slot> slots_;
};

// The backends. The simulated one serves "sim:<name>" paths over the simulator folder's sockets;
// the USB one serves "/sys/bus/usb/devices/<sysname>" paths through libusb (usb_api.h).
const Backend* SimBackend();
struct UsbApi;
// A USB backend calling libusb through `api` (the real one, or a fake in tests); `api` must
// outlive every Transport that uses the table.
Backend UsbBackend(const UsbApi* api);

}  // namespace vd::tambour
