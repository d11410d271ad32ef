// Tambour: the USB transport module. Its one table forwards to the transport core, which owns the
// handle table shared by every caller in the process; the simulated backend serves "sim:" paths,
// the libusb backend real devices.
#include "transport_core.h"
#include "usb_api.h"
#include "vd/export.h"

namespace {

using vd::tambour::Transport;

// The process-wide handle table the C interface demands.
Transport& TheTransport() {
    static const vd::tambour::Backend usb = vd::tambour::UsbBackend(vd::tambour::RealUsbApi());
    static Transport transport({vd::tambour::SimBackend(), &usb});
    return transport;
}

// No C++ exception may leave the table.
template <typename Fn>
int Guard(Fn&& fn) noexcept {
    try {
        return fn();
    } catch (...) {
        return VD_FEX_ERR_NO_MEMORY;
    }
}

int OpenFexDevice(FexHandle* handle, const char* path) {
    return Guard([&] { return TheTransport().Open(handle, path); });
}
int CloseFexDevice(FexHandle* handle) {
    return Guard([&] { return TheTransport().Close(handle); });
}
int FexSend(FexHandle* handle, const void* buffer, uint32_t length, uint32_t* count) {
    return Guard([&] { return TheTransport().Send(handle, buffer, length, count); });
}
int FexRecv(FexHandle* handle, void* buffer, uint32_t length, uint32_t* count) {
    return Guard([&] { return TheTransport().Recv(handle, buffer, length, count); });
}
int TransmitFexData(FexHandle* handle, void* buffer, uint32_t length, int flag) {
    return Guard([&] { return TheTransport().Transmit(handle, buffer, length, flag); });
}
int SendFelRequest(FexHandle* handle, const void* request, void* buffer, uint32_t length) {
    return Guard([&] { return TheTransport().FelRequest(handle, request, buffer, length); });
}

const FexTransportInterface kInterface = {
    OpenFexDevice, CloseFexDevice, nullptr, FexSend, FexRecv, TransmitFexData, SendFelRequest,
};

}  // namespace

VD_EXPORT const FexTransportInterface* GetInterface(const void*) {
    return &kInterface;
}
