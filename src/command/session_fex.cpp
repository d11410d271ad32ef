#include "session_fex.h"

#include <inttypes.h>
#include <limits.h>

#include <cstring>

#include <vd/le.h>

#include "library_state.h"
#include "tool_library_loader.h"
#include "transport_lock.h"

#define FEX_LOG(level, method, ...) VD_LOG(g_log, level, "SessionFex", method, __VA_ARGS__)

namespace vd::command {

FesRequest makeRequest(uint16_t command, uint32_t a, uint32_t b, uint32_t c) {
    FesRequest request;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&request);
    vd_put_le16(bytes + offsetof(FesRequest, command), command);
    vd_put_le16(bytes + offsetof(FesRequest, tag), 0);
    vd_put_le32(bytes + offsetof(FesRequest, a), a);
    vd_put_le32(bytes + offsetof(FesRequest, b), b);
    vd_put_le32(bytes + offsetof(FesRequest, c), c);
    return request;
}

CSessionFex::CSessionFex() {
    vd_put_le32(m_reservedArea + 256, 256);
    m_felParams.reserved = m_reservedArea;
    m_felParams.fes = &m_fesValue;
}

CSessionFex::~CSessionFex() {
    // No lock here: an abandoned result-area reader may hold it inside its read, and closing the
    // handle is what ends that read.
    if (m_transport != nullptr && m_hDevice != nullptr && !m_closedEarly)
        m_transport->CloseFexDevice(&m_hDevice);
    m_hDevice = nullptr;
    endReader();
}

void CSessionFex::CloseTransport() {
    std::lock_guard<std::mutex> hold(m_handleMutex);
    if (m_transport == nullptr || m_hDevice == nullptr || m_closedEarly) return;
    // A copy: a transfer pending on m_hDevice keeps reading the variable; the transport refuses the
    // stale handle from now on and ends the pending transfer.
    FexHandle handle = m_hDevice;
    m_transport->CloseFexDevice(&handle);
    m_closedEarly = true;
}

void CSessionFex::Lock() {
    transportLock().lock();
}
void CSessionFex::Unlock() {
    transportLock().unlock();
}

int CSessionFex::Connect(const char* devicePath, int) {
    TransportLockGuard hold(transportLock());
    const FexTransportInterface* transport = transportTable();
    if (transport == nullptr) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Connect", "efex command lib is NULL!");
        return -1;
    }
    if (m_hDevice != nullptr) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Connect",
                "m_hDevice is not NULL, must disconnect before connect!");
        return -1;
    }
    if (!fitsField(devicePath, sizeof m_devicePath)) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Connect", "device path missing or longer than %zu bytes",
                sizeof m_devicePath - 1);
        return -1;
    }
    FexHandle handle = nullptr;
    int result = transport->OpenFexDevice(&handle, devicePath);
    if (result != 0 || handle == nullptr) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Connect",
                "fex open failed, device info=%s, ret=%d, handle=0x%08" PRIxPTR, devicePath, result,
                reinterpret_cast<uintptr_t>(handle));
        // A failed open keeps no handle, even when the transport stored one.
        if (handle != nullptr) transport->CloseFexDevice(&handle);
        return -1;
    }
    {
        std::lock_guard<std::mutex> holdHandle(m_handleMutex);
        m_hDevice = handle;
        m_transport = transport;
        m_closedEarly = false;
    }
    FEX_LOG(VD_LOG_INFO, "CSessionFex::Connect", "efex open whit info=%s", devicePath);
    std::memset(m_devicePath, 0, sizeof m_devicePath);
    std::memcpy(m_devicePath, devicePath, std::strlen(devicePath));
    DeviceStatus reply;
    Verify(reply);  // its answer is left to the next request
    return 0;
}

int CSessionFex::Send(const void* buffer, uint32_t length, int) {
    TransportLockGuard hold(transportLock());
    if (m_hDevice == nullptr) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Send", "m_hDevice is  NULL, must connect before send!");
        return -1;
    }
    uint32_t sent = 0;
    if (length > INT32_MAX || m_transport->Fex_Send(&m_hDevice, buffer, length, &sent) != 0) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Send", "sended failed, data size=%d, sended=%u",
                static_cast<int>(length), sent);
        return -1;
    }
    return 0;
}

int CSessionFex::Recv(void* buffer, uint32_t length, int) {
    TransportLockGuard hold(transportLock());
    if (m_hDevice == nullptr) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Recv", "m_hDevice is  NULL, must connect before recv!");
        return -1;
    }
    uint32_t received = 0;
    if (length > INT32_MAX || m_transport->Fex_Recv(&m_hDevice, buffer, length, &received) != 0) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Recv", "recv failed, data size=%d, recv=%u",
                static_cast<int>(length), received);
        return -1;
    }
    return 0;
}

int CSessionFex::Disconnect() {
    TransportLockGuard hold(transportLock());
    std::lock_guard<std::mutex> holdHandle(m_handleMutex);
    if (m_hDevice != nullptr && !m_closedEarly) m_transport->CloseFexDevice(&m_hDevice);
    m_hDevice = nullptr;
    return 0;
}

int CSessionFex::Transmit(void* buffer, uint32_t length, int flag) {
    TransportLockGuard hold(transportLock());
    if (m_hDevice == nullptr) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Transmit", "m_hDevice is  NULL, must connect before Transmit!");
        return -1;
    }
    if (length > INT32_MAX || m_transport->TransmitFexData(&m_hDevice, buffer, length, flag) != 0) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Transmit", "Transmit failed, data size=%d, flag=%d",
                static_cast<int>(length), flag);
        return -1;
    }
    return 0;
}

int CSessionFex::Command(const FesRequest& request, void* buffer, uint32_t length) {
    TransportLockGuard hold(transportLock());
    if (m_hDevice == nullptr) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Command", "m_hDevice is  NULL, must connect before Command!");
        return -1;
    }
    if (length > VD_FEX_MAX_PIECE) return -1;
    return m_transport->SendFelRequest(&m_hDevice, &request, buffer, length) == 0 ? 0 : -1;
}

int CSessionFex::Verify(DeviceStatus& reply) {
    std::memset(&reply, 0, sizeof reply);
    return Command(makeRequest(FEX_CMD_common_verify, 0, 0, 0), &reply, sizeof reply);
}

bool CSessionFex::rangeFits(uint32_t address, uint32_t length, uint32_t unit) {
    if (length > INT32_MAX) return false;
    uint64_t units = (static_cast<uint64_t>(length) + unit - 1) / unit;
    return static_cast<uint64_t>(address) + units <= UINT64_C(0x100000000);
}

int CSessionFex::transferFel(uint16_t command, uint32_t address, uint32_t length, uint8_t* buffer) {
    // The lock stays held across every request, so another thread's transfer waits for all of them.
    TransportLockGuard hold(transportLock());
    for (uint32_t done = 0; done < length;) {
        uint32_t piece = length - done <= VD_FEX_MAX_PIECE ? length - done : VD_FEX_MAX_PIECE;
        if (Command(makeRequest(command, address + done, piece, 0), buffer + done, piece) != 0) return -1;
        done += piece;
    }
    return static_cast<int>(length);
}

int CSessionFex::Read(uint32_t address, uint32_t length, void* buffer) {
    if (length == 0) return 0;
    int result = -1;
    if (rangeFits(address, length, 1) && buffer != nullptr)
        result = transferFel(FEX_CMD_fel_up, address, length, static_cast<uint8_t*>(buffer));
    if (result < 0)
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Read", "cmd_fel_up failed, addr=0x%08x, read size=%d", address,
                static_cast<int>(length));
    return result;
}

int CSessionFex::Write(uint32_t address, uint32_t length, const void* buffer) {
    if (length == 0) return 0;
    int result = -1;
    // The transport only reads from the buffer of a fel_down request.
    if (rangeFits(address, length, 1) && buffer != nullptr)
        result =
            transferFel(FEX_CMD_fel_down, address, length, static_cast<uint8_t*>(const_cast<void*>(buffer)));
    if (result < 0)
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Write", "cmd_fel_down failed, addr=0x%08x, write size=%d",
                address, static_cast<int>(length));
    return result;
}

int CSessionFex::Run(uint32_t address) {
    if (Command(makeRequest(FEX_CMD_fel_run, address, 0, 0), nullptr, 0) != 0) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Run", "failed to Run code at addr=0x%08x", address);
        return -1;
    }
    return 0;
}

int CSessionFex::Fel2Fes() {
    return RunFel2Fes(*this);
}

}  // namespace vd::command
