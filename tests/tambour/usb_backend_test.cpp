// The transport's libusb backend over a fake libusb whose devices are simulated ones.
#include <gtest/gtest.h>

#include <future>

#include "device_host.h"
#include "fake_usb.h"
#include "transport_core.h"

namespace {

using namespace vd::test;
using vd::sim::Device;
using vd::sim::DeviceConfig;
using vd::sim::FaultKind;
using vd::sim::Phase;
using vd::tambour::Transport;

// Runs a transport on the USB backend through open, request, send, receive and close, with the
// bytes ending in simulated devices held by a fake bus. The fixture owns the bus, the backend and
// the transport, so a test arranges a device through the bus and then acts through the transport.
// After a close or a failed open the tests check the fake's counters, so anything not given back
// fails them. The last test swaps the fake for real libusb.
constexpr char kPath[] = "/sys/bus/usb/devices/1-2.3";

// The default ports {2, 3} are the "2.3" at the end of kPath. Each call makes a new Device, so
// assigning Fel() over an entry drops the state and faults left by an earlier case.
FakeUsbDevice Fel(std::vector<uint8_t> ports = {2, 3}) {
    FakeUsbDevice d;
    d.ports = std::move(ports);
    d.device = std::make_shared<Device>(DeviceConfig{});
    return d;
}

class UsbTransport : public ::testing::Test {
  protected:
    // Members are built in declaration order: backend_ needs usb_ and transport_ takes the address
    // of backend_. Reordering the fields would break this; destruction runs in reverse, so the
    // transport goes first.
    explicit UsbTransport(std::vector<FakeUsbDevice> devices = {Fel()})
        : usb_(std::move(devices)), backend_(vd::tambour::UsbBackend(usb_.Api())), transport_({&backend_}) {}
    void ExpectNothingHeld() {
        auto& c = usb_.Counters();
        EXPECT_EQ(c.contexts, 0);
        EXPECT_EQ(c.handles, 0);
        EXPECT_EQ(c.transfers, 0);
        EXPECT_EQ(c.configs, 0);
        EXPECT_EQ(c.lists, 0);
        EXPECT_EQ(c.claimed, 0);
        EXPECT_EQ(transport_.OpenCount(), 0u);
    }
    // The vector's size sets both the length in the request and the buffer length, so callers size
    // it beforehand. It returns the code without asserting, which lets it run on another thread.
    int FelRead(FexHandle* handle, uint32_t address, std::vector<uint8_t>* out) {
        auto request = Request(FEX_CMD_fel_up, address, static_cast<uint32_t>(out->size()));
        return transport_.FelRequest(handle, request.data(), out->data(), static_cast<uint32_t>(out->size()));
    }
    // Looks the device up on each call, so it stays right after a test replaces entry 0.
    Device& Sim() { return *usb_.Devices()[0].device; }

    FakeUsb usb_;
    vd::tambour::Backend backend_;
    Transport transport_;
};

TEST_F(UsbTransport, OpensTheDeviceAtItsSysfsPathAndMovesData) {
    FexHandle handle = nullptr;
    ASSERT_EQ(transport_.Open(&handle, kPath), VD_FEX_OK);
    EXPECT_EQ(usb_.Counters().claimed, 1);
    uint8_t reply[32];
    auto verify = Request(FEX_CMD_common_verify, 0, 0);
    ASSERT_EQ(transport_.FelRequest(&handle, verify.data(), reply, 32), VD_FEX_OK);
    EXPECT_EQ(std::memcmp(reply, VD_DEVICE_STATUS_MAGIC, 8), 0);
    std::vector<uint8_t> data(65536);
    // The pattern repeats every 256 bytes (index 51 gives 255, index 52 gives 260, stored as 4),
    // so data shifted by less than that would not compare equal.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 5);
    auto write = Request(FEX_CMD_fel_down, 0x40000000, 65536);
    ASSERT_EQ(transport_.FelRequest(&handle, write.data(), data.data(), 65536), VD_FEX_OK);
    std::vector<uint8_t> back(65536);
    ASSERT_EQ(FelRead(&handle, 0x40000000, &back), VD_FEX_OK);
    EXPECT_EQ(back, data);
    EXPECT_EQ(transport_.Close(&handle), VD_FEX_OK);
    ExpectNothingHeld();
}

TEST_F(UsbTransport, OpenFailuresGiveEverythingBack) {
    struct Case {
        const char* path;
        std::function<void(FakeUsbDevice&)> arrange;
        int expected;
        const char* what;
    } cases[] = {
        {"/sys/bus/usb/devices/1-2", nullptr, VD_FEX_ERR_NO_DEVICE, "another port"},
        {"/sys/bus/usb/devices/1-2.3;x", nullptr, VD_FEX_ERR_ARGUMENT, "a sysfs name with odd characters"},
        {"/sys/bus/usb/devices/", nullptr, VD_FEX_ERR_ARGUMENT, "no sysfs name"},
        {kPath, [](FakeUsbDevice& d) { d.product = 0x1234; }, VD_FEX_ERR_NO_DEVICE, "another USB id"},
        {kPath, [](FakeUsbDevice& d) { d.bulk_endpoints = false; }, VD_FEX_ERR_NO_DEVICE,
         "no bulk endpoints"},
        {kPath, [](FakeUsbDevice& d) { d.claim_result = LIBUSB_ERROR_BUSY; }, VD_FEX_ERR_NO_DEVICE,
         "claimed elsewhere"},
        {kPath,
         [](FakeUsbDevice& d) {
             // Only this case acts on the simulated device itself; the USB ids, endpoints and
             // claim result stay as Fel() made them.
             d.device->InjectFault({FaultKind::RefuseOpen, 1, Phase::Auto, 1});
         },
         VD_FEX_ERR_NO_DEVICE, "the device refuses the open"},
    };
    for (const Case& c : cases) {
        FakeUsbDevice& d = usb_.Devices()[0];
        // d is a reference into the bus, so this resets the device in place before the case
        // changes it.
        d = Fel();
        // A nullptr row gives an empty std::function, and calling that would throw.
        if (c.arrange) c.arrange(d);
        FexHandle handle = nullptr;
        EXPECT_EQ(transport_.Open(&handle, c.path), c.expected) << c.what;
        EXPECT_EQ(handle, nullptr) << c.what;
        ExpectNothingHeld();
    }
}

TEST_F(UsbTransport, ClosingEndsAPendingTransferAtOnce) {
    FexHandle handle = nullptr;
    ASSERT_EQ(transport_.Open(&handle, kPath), VD_FEX_OK);
    Sim().InjectFault({FaultKind::Stall, 1, Phase::Auto, 1});
    // The async policy forces a real thread; a deferred call would not start until get().
    auto pending = std::async(std::launch::async, [&] {
        std::vector<uint8_t> out(512);
        return FelRead(&handle, 0, &out);
    });
    // A timeout here shows the read is still blocked, so the close below really meets a pending
    // transfer.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // Close gets its own copy of the handle because the other thread was given the address of the
    // original.
    FexHandle copy = handle;
    ASSERT_EQ(transport_.Close(&copy), VD_FEX_OK);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(pending.get(), VD_FEX_ERR_CLOSED);
    ExpectNothingHeld();
}

TEST_F(UsbTransport, TransferFaultsMapToTransportErrors) {
    struct Case {
        FaultKind kind;
        int expected;
    } cases[] = {{FaultKind::FailTransfer, VD_FEX_ERR_IO},
                 {FaultKind::ShortTransfer, VD_FEX_ERR_SHORT},
                 {FaultKind::BadStatus, VD_FEX_ERR_STATUS},
                 {FaultKind::Unplug, VD_FEX_ERR_IO}};
    for (const Case& c : cases) {
        usb_.Devices()[0] = Fel();
        FexHandle handle = nullptr;
        ASSERT_EQ(transport_.Open(&handle, kPath), VD_FEX_OK);
        // The fault goes in after the open, so it strikes the read and not the opening.
        Sim().InjectFault({c.kind, 1, Phase::Auto, 1});
        std::vector<uint8_t> out(4096);
        EXPECT_EQ(FelRead(&handle, 0, &out), c.expected) << vd::sim::FaultKindName(c.kind);
        // Closing must succeed after every one of these faults, the unplug included.
        EXPECT_EQ(transport_.Close(&handle), VD_FEX_OK);
        ExpectNothingHeld();
    }
}

TEST_F(UsbTransport, FesTransactionsThroughSendAndRecv) {
    usb_.Devices()[0].device->Plug(VD_DEVICE_MODE_FES);
    FexHandle handle = nullptr;
    ASSERT_EQ(transport_.Open(&handle, kPath), VD_FEX_OK);
    HostPipe pipe;
    pipe.send = [&](const void* d, uint32_t n) { return transport_.Send(&handle, d, n, nullptr); };
    pipe.recv = [&](void* d, uint32_t n) { return transport_.Recv(&handle, d, n, nullptr); };
    // The two buffers start with different contents, so they match only if the upload really fills
    // back.
    std::vector<uint8_t> data(65536, 0xA5), back(65536);
    ASSERT_EQ(FesTransaction(pipe, FEX_CMD_fes_down, 7, 65536, 0x18000, Dir::ToDevice, data.data(), 65536),
              kHostOk);
    ASSERT_EQ(FesTransaction(pipe, FEX_CMD_fes_up, 7, 65536, 0x18000, Dir::FromDevice, back.data(), 65536),
              kHostOk);
    EXPECT_EQ(back, data);
    EXPECT_EQ(transport_.Close(&handle), VD_FEX_OK);
    ExpectNothingHeld();
}

class UsbTransportTwoDevices : public UsbTransport {
  protected:
    // The device kPath names is the second one, so a backend that took the first it found would
    // fail.
    UsbTransportTwoDevices() : UsbTransport({Fel({1}), Fel({2, 3})}) {}
};

TEST_F(UsbTransportTwoDevices, ThePathPicksTheDeviceOnThatPort) {
    usb_.Devices()[0].device->SetHardwareId(0x1111);
    usb_.Devices()[1].device->SetHardwareId(0x2222);
    FexHandle handle = nullptr;
    ASSERT_EQ(transport_.Open(&handle, kPath), VD_FEX_OK);
    uint8_t reply[32];
    auto verify = Request(FEX_CMD_common_verify, 0, 0);
    ASSERT_EQ(transport_.FelRequest(&handle, verify.data(), reply, 32), VD_FEX_OK);
    // The id follows the 8-byte magic in the reply, stored little-endian.
    EXPECT_EQ(vd_le32(reply + 8), 0x2222u);
    EXPECT_EQ(transport_.Close(&handle), VD_FEX_OK);
    ExpectNothingHeld();
}

}  // namespace

namespace {

TEST(UsbTransportReal, APathWithNoDeviceBehindItIsRefused) {
    // Real libusb: whatever this machine has on its bus, nothing sits at this port.
    vd::tambour::Backend backend = vd::tambour::UsbBackend(vd::tambour::RealUsbApi());
    vd::tambour::Transport transport({&backend});
    FexHandle handle = nullptr;
    // The name is well formed, unlike "1-2.3;x" above, so the answer is no device and not a bad
    // argument.
    EXPECT_EQ(transport.Open(&handle, "/sys/bus/usb/devices/99-9.9.9"), VD_FEX_ERR_NO_DEVICE);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(transport.OpenCount(), 0u);
}

}  // namespace
