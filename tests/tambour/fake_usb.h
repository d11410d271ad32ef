#pragma once
// A fake libusb below the transport's USB backend: devices on a fake bus, each backed by an
// in-process simulated device, and counters of everything the backend must give back.
#include <atomic>
#include <memory>
#include <vector>

#include "sim/device.h"
#include "usb_api.h"

namespace vd::test {

struct FakeUsbDevice {
    uint8_t bus = 1;
    std::vector<uint8_t> ports = {2, 3};
    uint16_t vendor = 0xc0de;
    uint16_t product = 0xefe8;
    bool bulk_endpoints = true;
    int claim_result = 0;  // LIBUSB_SUCCESS or an error
    std::shared_ptr<vd::sim::Device> device;
};

struct FakeUsbCounters {
    std::atomic<int> contexts{0}, handles{0}, transfers{0}, configs{0}, lists{0}, claimed{0};
};

// Installs `devices` as the fake bus for the life of the object (one at a time) and returns the
// table to build a USB backend over.
class FakeUsb {
  public:
    explicit FakeUsb(std::vector<FakeUsbDevice> devices);
    ~FakeUsb();
    const vd::tambour::UsbApi* Api() const;
    FakeUsbCounters& Counters();
    std::vector<FakeUsbDevice>& Devices();
};

}  // namespace vd::test
