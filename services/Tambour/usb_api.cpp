#include "usb_api.h"

namespace vd::tambour {

namespace {
int Init(libusb_context** context) {
    return libusb_init(context);
}
const UsbApi kRealUsbApi = {
    Init,
    libusb_exit,
    libusb_get_device_list,
    libusb_free_device_list,
    libusb_get_bus_number,
    libusb_get_port_numbers,
    libusb_get_device_descriptor,
    libusb_get_active_config_descriptor,
    libusb_free_config_descriptor,
    libusb_open,
    libusb_close,
    libusb_set_auto_detach_kernel_driver,
    libusb_claim_interface,
    libusb_release_interface,
    libusb_alloc_transfer,
    libusb_free_transfer,
    libusb_submit_transfer,
    libusb_cancel_transfer,
    libusb_handle_events_timeout_completed,
};
}  // namespace

const UsbApi* RealUsbApi() {
    return &kRealUsbApi;
}

}  // namespace vd::tambour
