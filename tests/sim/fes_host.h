#pragma once
// A minimal host side for tests: FEL requests and FES transactions over any pair of send/recv
// functions (the device model directly, or the transport).
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "vd/fex_wire.h"
#include "vd/le.h"

namespace vd::test {

struct HostPipe {
    // 0 when the whole buffer went / came, anything else on failure.
    std::function<int(const void* data, uint32_t length)> send;
    std::function<int(void* data, uint32_t length)> recv;
};

enum { kHostOk = 0, kHostTransferFailed = -1, kHostBadStatus = 146 };

inline std::vector<uint8_t> Request(uint16_t command, uint32_t a, uint32_t b, uint32_t c = 0) {
    std::vector<uint8_t> r(16, 0);
    vd_put_le16(r.data(), command);
    vd_put_le32(r.data() + 4, a);
    vd_put_le32(r.data() + 8, b);
    vd_put_le32(r.data() + 12, c);
    return r;
}

// The 20-byte FES command block.
inline std::vector<uint8_t> CommandBlock(uint16_t code, uint32_t a, uint32_t b, uint32_t c) {
    std::vector<uint8_t> block(20, 0);
    auto request = Request(code, a, b, c);
    std::memcpy(block.data(), request.data(), 16);
    std::memcpy(block.data() + 16, VD_FES_COMMAND_SIGNATURE, 4);
    return block;
}

// Receives and checks a status block: kHostOk, kHostTransferFailed or kHostBadStatus.
inline int ReadStatus(const HostPipe& pipe) {
    uint8_t status[VD_FES_STATUS_BLOCK_SIZE];
    std::memset(status, VD_FES_STATUS_FILL, 8);
    if (pipe.recv(status, sizeof status) != 0) return kHostTransferFailed;
    return std::memcmp(status, VD_FES_STATUS_SIGNATURE, 4) == 0 && status[12] == 0 ? kHostOk : kHostBadStatus;
}

// One FEL request with its data phase (to the device for fel_down, from it for fel_up and verify).
inline int FelRequest(const HostPipe& pipe, uint16_t command, uint32_t a, uint32_t b, void* buffer,
                      uint32_t length) {
    auto request = Request(command, a, b);
    if (pipe.send(request.data(), 16) != 0) return kHostTransferFailed;
    if (length > 0) {
        int rc = command == FEX_CMD_fel_down ? pipe.send(buffer, length) : pipe.recv(buffer, length);
        if (rc != 0) return kHostTransferFailed;
    }
    return ReadStatus(pipe);
}

enum class Dir { None, ToDevice, FromDevice };

// One FES transaction: command block, data phase, status block.
inline int FesTransaction(const HostPipe& pipe, uint16_t code, uint32_t a, uint32_t b, uint32_t c, Dir dir,
                          void* buffer, uint32_t length) {
    auto block = CommandBlock(code, a, b, c);
    if (pipe.send(block.data(), 20) != 0) return kHostTransferFailed;
    if (dir != Dir::None && length > 0) {
        int rc = dir == Dir::ToDevice ? pipe.send(buffer, length) : pipe.recv(buffer, length);
        if (rc != 0) return kHostTransferFailed;
    }
    return ReadStatus(pipe);
}

}  // namespace vd::test
