#pragma once
// The libusb calls the USB backend makes, as one table, so tests can put a fake device below the
// backend. Each entry has the contract of the libusb function of the same name; RealUsbApi()
// points at libusb itself.
#include <libusb-1.0/libusb.h>
#include <sys/time.h>

namespace vd::tambour {

struct UsbApi {
    int (*init)(libusb_context** context);
    void (*exit)(libusb_context* context);
    ssize_t (*get_device_list)(libusb_context* context, libusb_device*** list);
    void (*free_device_list)(libusb_device** list, int unref_devices);
    uint8_t (*get_bus_number)(libusb_device* device);
    int (*get_port_numbers)(libusb_device* device, uint8_t* numbers, int length);
    int (*get_device_descriptor)(libusb_device* device, libusb_device_descriptor* descriptor);
    int (*get_active_config_descriptor)(libusb_device* device, libusb_config_descriptor** config);
    void (*free_config_descriptor)(libusb_config_descriptor* config);
    int (*open)(libusb_device* device, libusb_device_handle** handle);
    void (*close)(libusb_device_handle* handle);
    int (*set_auto_detach_kernel_driver)(libusb_device_handle* handle, int enable);
    int (*claim_interface)(libusb_device_handle* handle, int interface_number);
    int (*release_interface)(libusb_device_handle* handle, int interface_number);
    libusb_transfer* (*alloc_transfer)(int iso_packets);
    void (*free_transfer)(libusb_transfer* transfer);
    // Submits; the transfer's callback runs from handle_events_timeout_completed.
    int (*submit_transfer)(libusb_transfer* transfer);
    // Asks for the transfer to end; its callback then runs with LIBUSB_TRANSFER_CANCELLED. Safe
    // from another thread.
    int (*cancel_transfer)(libusb_transfer* transfer);
    int (*handle_events_timeout_completed)(libusb_context* context, timeval* tv, int* completed);
};

const UsbApi* RealUsbApi();

// The USB id of the devices the backend opens.
inline constexpr uint16_t kFexVendorId = 0xc0de;
inline constexpr uint16_t kFexProductId = 0xefe8;
// Device paths of real devices: kUsbPathPrefix followed by the sysfs name "<bus>-<port>[.<port>...]".
inline constexpr char kUsbPathPrefix[] = "/sys/bus/usb/devices/";

}  // namespace vd::tambour
