/*
 * Stands in for libusb with a table of plain functions that work on one global bus of simulated
 * devices. The opaque libusb pointers are casts of the fake's own objects, so a device found in a
 * list leads straight to its simulated counterpart. Submitting a transfer just remembers it; the
 * next event handling on the same thread runs it against the device, fills in the result and calls
 * the callback. Acquiring calls raise a counter and releasing calls lower it, so a caller that
 * gives everything back leaves zeros.
 */
#include "fake_usb.h"

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace vd::test {

namespace {

struct FakeContext {
    int unused = 0;
};

// What a libusb_device_handle pointer really leads to. The connection is the nonzero number the
// simulated device gave at open, and it goes with each transfer and the close.
struct FakeHandle {
    FakeUsbDevice* device;
    uint32_t connection;
};

// The fake bus in use: the libusb table is plain functions, so they find it here.
struct Bus {
    // Device lists and handles hold pointers to these elements, so the vector must not grow or
    // shrink while one of them is in use.
    std::vector<FakeUsbDevice> devices;
    FakeUsbCounters counters;
    std::mutex mutex;  // guards cancelled
    std::set<libusb_transfer*> cancelled;
};
Bus* g_bus = nullptr;

FakeUsbDevice* Dev(libusb_device* d) {
    return reinterpret_cast<FakeUsbDevice*>(d);
}

int Init(libusb_context** context) {
    *context = reinterpret_cast<libusb_context*>(new FakeContext);
    ++g_bus->counters.contexts;
    return 0;
}
void Exit(libusb_context* context) {
    delete reinterpret_cast<FakeContext*>(context);
    --g_bus->counters.contexts;
}
ssize_t GetDeviceList(libusb_context*, libusb_device*** list) {
    // One slot more than there are devices, for the null that ends a libusb device list.
    auto* array = new libusb_device*[g_bus->devices.size() + 1];
    for (size_t i = 0; i < g_bus->devices.size(); ++i)
        array[i] = reinterpret_cast<libusb_device*>(&g_bus->devices[i]);
    array[g_bus->devices.size()] = nullptr;
    *list = array;
    ++g_bus->counters.lists;
    return static_cast<ssize_t>(g_bus->devices.size());
}
void FreeDeviceList(libusb_device** list, int) {
    delete[] list;
    --g_bus->counters.lists;
}
uint8_t GetBusNumber(libusb_device* d) {
    return Dev(d)->bus;
}
int GetPortNumbers(libusb_device* d, uint8_t* numbers, int length) {
    const auto& ports = Dev(d)->ports;
    // A buffer that is too small is an error, not a cut-off path. With the default ports {2, 3} a
    // length of 1 fails and a length of 2 returns 2.
    if (static_cast<int>(ports.size()) > length) return LIBUSB_ERROR_OVERFLOW;
    std::copy(ports.begin(), ports.end(), numbers);
    return static_cast<int>(ports.size());
}
int GetDeviceDescriptor(libusb_device* d, libusb_device_descriptor* desc) {
    *desc = {};
    desc->idVendor = Dev(d)->vendor;
    desc->idProduct = Dev(d)->product;
    return 0;
}
// Keeps the whole descriptor tree in one allocation, so the inner pointers stay valid as long as
// the config does and a single delete frees it all.
struct FakeConfig {
    libusb_config_descriptor config{};
    libusb_interface interface {};
    libusb_interface_descriptor alt{};
    libusb_endpoint_descriptor endpoints[3]{};
};
int GetActiveConfig(libusb_device* d, libusb_config_descriptor** out) {
    auto* fake = new FakeConfig;
    // The top bit of an endpoint address means IN: 0x83 and 0x81 are IN, 0x02 is OUT. The
    // interrupt endpoint comes first, so a caller that takes the first IN endpoint without
    // checking its type picks the wrong one.
    fake->endpoints[0].bEndpointAddress = 0x83;
    fake->endpoints[0].bmAttributes = LIBUSB_TRANSFER_TYPE_INTERRUPT;  // not taken
    fake->endpoints[1].bEndpointAddress = 0x81;
    fake->endpoints[2].bEndpointAddress = 0x02;
    // With bulk_endpoints off, the same two addresses are there but as isochronous, which gives a
    // device without a bulk pair.
    uint8_t type = Dev(d)->bulk_endpoints ? LIBUSB_TRANSFER_TYPE_BULK : LIBUSB_TRANSFER_TYPE_ISOCHRONOUS;
    fake->endpoints[1].bmAttributes = type;
    fake->endpoints[2].bmAttributes = type;
    fake->alt.bNumEndpoints = 3;
    fake->alt.endpoint = fake->endpoints;
    fake->interface.altsetting = &fake->alt;
    fake->interface.num_altsetting = 1;
    fake->config.bNumInterfaces = 1;
    fake->config.interface = &fake->interface;
    *out = &fake->config;
    ++g_bus->counters.configs;
    return 0;
}
void FreeConfig(libusb_config_descriptor* config) {
    delete reinterpret_cast<FakeConfig*>(config);  // config is the first member
    --g_bus->counters.configs;
}
int Open(libusb_device* d, libusb_device_handle** handle) {
    uint32_t connection = Dev(d)->device->Open();
    // Connection 0 means the simulated device refused. Nothing was allocated or counted by then,
    // so the caller has nothing to close.
    if (!connection) return LIBUSB_ERROR_ACCESS;
    *handle = reinterpret_cast<libusb_device_handle*>(new FakeHandle{Dev(d), connection});
    ++g_bus->counters.handles;
    return 0;
}
void Close(libusb_device_handle* h) {
    auto* handle = reinterpret_cast<FakeHandle*>(h);
    // The device must be told first, because the connection number is lost with the handle.
    handle->device->device->Close(handle->connection);
    delete handle;
    --g_bus->counters.handles;
}
int AutoDetach(libusb_device_handle*, int) {
    return 0;
}
int Claim(libusb_device_handle* h, int) {
    int rc = reinterpret_cast<FakeHandle*>(h)->device->claim_result;
    // Only a successful claim counts, so releasing after a failed one would show up as -1.
    if (rc == 0) ++g_bus->counters.claimed;
    return rc;
}
int Release(libusb_device_handle*, int) {
    --g_bus->counters.claimed;
    return 0;
}
libusb_transfer* AllocTransfer(int) {
    ++g_bus->counters.transfers;
    return new libusb_transfer{};
}
void FreeTransfer(libusb_transfer* t) {
    delete t;
    --g_bus->counters.transfers;
}

// Only marks the transfer, and may run on another thread than the one blocked in HandleEvents().
// That thread learns of it through the predicate it handed to the device.
int Cancel(libusb_transfer* t) {
    std::lock_guard<std::mutex> lock(g_bus->mutex);
    g_bus->cancelled.insert(t);
    return 0;
}
bool IsCancelled(libusb_transfer* t) {
    std::lock_guard<std::mutex> lock(g_bus->mutex);
    return g_bus->cancelled.count(t) > 0;
}
// The backend waits for each transfer on the thread that submitted it, so the transfer in
// flight is kept per thread and completed by that thread's next event handling.
thread_local libusb_transfer* t_submitted = nullptr;

// Removes a mark left from an earlier use of the same transfer pointer; otherwise a reused
// transfer, or a new one at the same address, would count as cancelled from the start.
int SubmitOnThread(libusb_transfer* t) {
    {
        std::lock_guard<std::mutex> lock(g_bus->mutex);
        g_bus->cancelled.erase(t);
    }
    t_submitted = t;
    return 0;
}

// Runs this thread's submitted transfer to its end, blocking inside the device call. The timeout
// is not used, so a stalled transfer returns only when the device lets go or the cancel predicate
// turns true.
int HandleEvents(libusb_context*, timeval*, int* completed) {
    libusb_transfer* t = t_submitted;
    if (!t || (completed && *completed)) return 0;
    // Cleared before the callback, so that a transfer submitted from within the callback is kept
    // for the next round.
    t_submitted = nullptr;
    auto* handle = reinterpret_cast<FakeHandle*>(t->dev_handle);
    auto& device = *handle->device->device;
    auto cancelled = [t] { return IsCancelled(t); };
    vd::sim::TransferResult r;
    // A transfer cancelled between submit and here does not touch the device.
    if (IsCancelled(t))
        r = {vd::sim::TransferResult::Gone, 0};
    else if (t->endpoint & LIBUSB_ENDPOINT_IN)
        r = device.In(handle->connection, t->buffer, static_cast<size_t>(t->length), cancelled);
    else
        r = device.Out(handle->connection, t->buffer, static_cast<size_t>(t->length), cancelled);
    t->actual_length = static_cast<int>(r.count);
    switch (r.status) {
        case vd::sim::TransferResult::Ok:
            t->status = LIBUSB_TRANSFER_COMPLETED;
            break;
        case vd::sim::TransferResult::Stall:
            t->status = LIBUSB_TRANSFER_STALL;
            break;
        case vd::sim::TransferResult::Gone:
            // The device reports Gone both for a cancelled wait and for a lost device; the cancel
            // mark tells the two apart.
            t->status = IsCancelled(t) ? LIBUSB_TRANSFER_CANCELLED : LIBUSB_TRANSFER_NO_DEVICE;
            break;
    }
    // Comes last, since the callback reads the status and length set above and may free the
    // transfer.
    t->callback(t);
    return 0;
}

// The entries are matched by position, so their order must follow the fields of UsbApi.
const vd::tambour::UsbApi kFakeApi = {
    Init,
    Exit,
    GetDeviceList,
    FreeDeviceList,
    GetBusNumber,
    GetPortNumbers,
    GetDeviceDescriptor,
    GetActiveConfig,
    FreeConfig,
    Open,
    Close,
    AutoDetach,
    Claim,
    Release,
    AllocTransfer,
    FreeTransfer,
    SubmitOnThread,
    Cancel,
    HandleEvents,
};

}  // namespace

FakeUsb::FakeUsb(std::vector<FakeUsbDevice> devices) {
    g_bus = new Bus;
    g_bus->devices = std::move(devices);
}

FakeUsb::~FakeUsb() {
    // Users of the table must be gone by now: the functions for exit, close and free still write
    // their counters through g_bus.
    delete g_bus;
    g_bus = nullptr;
}

const vd::tambour::UsbApi* FakeUsb::Api() const {
    return &kFakeApi;
}
FakeUsbCounters& FakeUsb::Counters() {
    return g_bus->counters;
}
std::vector<FakeUsbDevice>& FakeUsb::Devices() {
    return g_bus->devices;
}

}  // namespace vd::test
