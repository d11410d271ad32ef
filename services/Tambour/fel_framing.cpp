// The USB framing of a FEL request, kept in this one place: the 16-byte request as one transfer to
// the device, the data phase as one transfer (to the device for a write, from it for a read or the
// verify answer, none for a run), then the device's 13-byte status block.
#include <cstring>

#include "transport_core.h"
#include "vd/le.h"

namespace vd::tambour {

namespace {

enum class Direction { None, ToDevice, FromDevice };

Direction DataDirection(uint16_t command) {
    switch (command) {
        case FEX_CMD_fel_down:
            return Direction::ToDevice;
        case FEX_CMD_fel_up:
        case FEX_CMD_common_verify:
            return Direction::FromDevice;
        default:
            return Direction::None;
    }
}

}  // namespace

int Transport::FelRequest(FexHandle* handle, const void* request, void* buffer, uint32_t length) {
    if (!request) return VD_FEX_ERR_ARGUMENT;
    uint8_t wire[VD_FES_REQUEST_SIZE];
    std::memcpy(wire, request, sizeof wire);
    Direction dir = DataDirection(vd_le16(wire));
    if (dir == Direction::None) length = 0;  // a run (or anything else) moves no data
    if (length > VD_FEX_MAX_PIECE || (length > 0 && !buffer)) return VD_FEX_ERR_ARGUMENT;
    return WithLink(handle, [&](const Backend& backend, Link* link) -> int {
        uint32_t count = 0;
        if (int rc = backend.send(link, wire, sizeof wire, &count)) return rc;
        if (length > 0) {
            int rc = dir == Direction::ToDevice ? backend.send(link, buffer, length, &count)
                                                : backend.recv(link, buffer, length, &count);
            if (rc) return rc;
        }
        uint8_t status[VD_FES_STATUS_BLOCK_SIZE];
        std::memset(status, VD_FES_STATUS_FILL, 8);
        if (int rc = backend.recv(link, status, sizeof status, &count)) return rc;
        if (std::memcmp(status, VD_FES_STATUS_SIGNATURE, 4) != 0 || status[12] != 0) return VD_FEX_ERR_STATUS;
        return VD_FEX_OK;
    });
}

}  // namespace vd::tambour
