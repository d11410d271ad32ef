// Backend for real devices: "/sys/bus/usb/devices/<sysname>" paths, opened through libusb (via the
// UsbApi table). Each handle has a libusb context of its own, so its transfers' events are handled
// by the thread that waits for them; Cancel ends a pending transfer from any thread. Transfers
// have no time-out of their own: a device may hold a request while it runs a test program, and a
// transfer ends when it completes, fails, the device goes, or the handle is closed.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "transport_core.h"
#include "usb_api.h"

namespace vd::tambour {

namespace {

struct UsbLink : Link {
    const UsbApi* api = nullptr;
    libusb_context* context = nullptr;
    libusb_device_handle* handle = nullptr;
    uint8_t endpoint_in = 0;
    uint8_t endpoint_out = 0;
    std::mutex mutex;                    // guards pending and cancelled
    libusb_transfer* pending = nullptr;  // the transfer in flight, if any
    bool cancelled = false;
};

UsbLink* Usb(Link* link) {
    return static_cast<UsbLink*>(link);
}

// "<bus>-<port>[.<port>...]" of a device, as sysfs names it.
std::string SysName(const UsbApi* api, libusb_device* device) {
    uint8_t ports[8];
    int n = api->get_port_numbers(device, ports, sizeof ports);
    if (n <= 0) return {};
    std::string name = std::to_string(api->get_bus_number(device)) + "-";
    for (int i = 0; i < n; ++i) name += (i ? "." : "") + std::to_string(ports[i]);
    return name;
}

bool ValidSysName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
    return true;
}

bool Claims(const char* path) {
    return std::strncmp(path, kUsbPathPrefix, sizeof kUsbPathPrefix - 1) == 0;
}

// Finds the first bulk IN and bulk OUT endpoint of interface 0.
bool FindEndpoints(const UsbApi* api, libusb_device* device, uint8_t* in, uint8_t* out) {
    libusb_config_descriptor* config = nullptr;
    if (api->get_active_config_descriptor(device, &config) != 0 || !config) return false;
    *in = *out = 0;
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
        for (int i = 0; i < alt.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[i];
            if ((ep.bmAttributes & 3) != LIBUSB_TRANSFER_TYPE_BULK) continue;
            uint8_t& slot = (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) ? *in : *out;
            if (!slot) slot = ep.bEndpointAddress;
        }
    }
    api->free_config_descriptor(config);
    return *in && *out;
}

int OpenMatching(UsbLink* link, const std::string& sysname) {
    const UsbApi* api = link->api;
    libusb_device** list = nullptr;
    ssize_t count = api->get_device_list(link->context, &list);
    if (count < 0) return VD_FEX_ERR_NO_DEVICE;
    int rc = VD_FEX_ERR_NO_DEVICE;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* device = list[i];
        libusb_device_descriptor desc{};
        if (api->get_device_descriptor(device, &desc) != 0 || desc.idVendor != kFexVendorId ||
            desc.idProduct != kFexProductId || SysName(api, device) != sysname)
            continue;
        if (!FindEndpoints(api, device, &link->endpoint_in, &link->endpoint_out)) break;
        if (api->open(device, &link->handle) != 0) break;
        api->set_auto_detach_kernel_driver(link->handle, 1);
        if (api->claim_interface(link->handle, 0) != 0) {
            api->close(link->handle);
            link->handle = nullptr;
            break;
        }
        rc = VD_FEX_OK;
        break;
    }
    api->free_device_list(list, 1);
    return rc;
}

int Open(const void* context, const char* path, Link** out) {
    std::string sysname(path + sizeof kUsbPathPrefix - 1);
    if (!ValidSysName(sysname)) return VD_FEX_ERR_ARGUMENT;
    auto* link = new (std::nothrow) UsbLink;
    if (!link) return VD_FEX_ERR_NO_MEMORY;
    link->api = static_cast<const UsbApi*>(context);
    if (link->api->init(&link->context) != 0) {
        delete link;
        return VD_FEX_ERR_NO_DEVICE;
    }
    int rc = OpenMatching(link, sysname);
    if (rc != VD_FEX_OK) {
        link->api->exit(link->context);
        delete link;
        return rc;
    }
    *out = link;
    return VD_FEX_OK;
}

void LIBUSB_CALL Done(libusb_transfer* transfer) {
    *static_cast<int*>(transfer->user_data) = 1;
}

int MapStatus(libusb_transfer_status status) {
    switch (status) {
        case LIBUSB_TRANSFER_COMPLETED:
            return VD_FEX_OK;
        case LIBUSB_TRANSFER_CANCELLED:
            return VD_FEX_ERR_CLOSED;
        case LIBUSB_TRANSFER_TIMED_OUT:
            return VD_FEX_ERR_TIMEOUT;
        default:
            return VD_FEX_ERR_IO;  // stall, error, overflow, device gone
    }
}

// One bulk transfer, waited for on this thread.
int Transfer(UsbLink* link, uint8_t endpoint, uint8_t* buffer, uint32_t length, uint32_t* count) {
    const UsbApi* api = link->api;
    libusb_transfer* transfer = api->alloc_transfer(0);
    if (!transfer) return VD_FEX_ERR_NO_MEMORY;
    int completed = 0;
    libusb_fill_bulk_transfer(transfer, link->handle, endpoint, buffer, static_cast<int>(length), Done,
                              &completed, 0);
    {
        std::lock_guard<std::mutex> lock(link->mutex);
        if (link->cancelled || api->submit_transfer(transfer) != 0) {
            api->free_transfer(transfer);
            return link->cancelled ? VD_FEX_ERR_CLOSED : VD_FEX_ERR_IO;
        }
        link->pending = transfer;
    }
    while (!completed) {
        timeval tv{0, 200000};
        int rc = api->handle_events_timeout_completed(link->context, &tv, &completed);
        if (rc != 0 && rc != LIBUSB_ERROR_INTERRUPTED && rc != LIBUSB_ERROR_TIMEOUT) {
            std::lock_guard<std::mutex> lock(link->mutex);
            api->cancel_transfer(transfer);  // the loop broke: make the transfer end
        }
    }
    {
        std::lock_guard<std::mutex> lock(link->mutex);
        link->pending = nullptr;
    }
    int rc = MapStatus(transfer->status);
    *count = transfer->actual_length > 0 ? static_cast<uint32_t>(transfer->actual_length) : 0;
    api->free_transfer(transfer);
    if (rc == VD_FEX_OK && *count < length) rc = VD_FEX_ERR_SHORT;
    return rc;
}

int Send(Link* link, const void* buffer, uint32_t length, uint32_t* count) {
    // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
    return Transfer(Usb(link), Usb(link)->endpoint_out, static_cast<uint8_t*>(const_cast<void*>(buffer)),
                    length, count);
}

int Recv(Link* link, void* buffer, uint32_t length, uint32_t* count) {
    return Transfer(Usb(link), Usb(link)->endpoint_in, static_cast<uint8_t*>(buffer), length, count);
}

void Cancel(Link* link) {
    UsbLink* usb = Usb(link);
    std::lock_guard<std::mutex> lock(usb->mutex);
    usb->cancelled = true;
    if (usb->pending) usb->api->cancel_transfer(usb->pending);
}

void Close(Link* link) {
    UsbLink* usb = Usb(link);
    usb->api->release_interface(usb->handle, 0);
    usb->api->close(usb->handle);
    usb->api->exit(usb->context);
    delete usb;
}

}  // namespace

Backend UsbBackend(const UsbApi* api) {
    return Backend{"usb", api, Claims, Open, Send, Recv, Cancel, Close};
}

}  // namespace vd::tambour
