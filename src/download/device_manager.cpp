/*
 * Opens and closes devices and moves memory blocks to and from them through the transport's
 * function table. Reads and writes of any length go through cmd_fel_down, which splits them into
 * pieces that _cmd_fel_down sends as single requests. Raw handles belong to the caller, while the
 * FES handle lives in the per-run record and is null whenever no device is open. Failures are
 * reported as -1 after a debug line.
 */
#include "device_manager.h"

#include <string.h>

#include "debug_print.h"
#include "vd/fex_wire.h"
#include "vd/le.h"

namespace vd::tools {

int _cmd_fel_down(const FexTransportInterface* efex, FexHandle* handle, FelDirection direction, void* buffer,
                  uint32_t address, uint32_t length) {
    if (!efex || !handle || !*handle || !buffer || length == 0) {
        tools_debug_print("PANIC : _cmd_fel_down() : input == NULL\n");
        return -1;
    }
    // One request carries at most one piece; cmd_fel_down does the splitting.
    if (length > VD_FEX_MAX_PIECE) {
        tools_debug_print("PANIC : _cmd_fel_down() : too for once trans\n");
        return -1;
    }
    uint8_t request[VD_FES_REQUEST_SIZE] = {};
    // The request holds the command in bytes 0-1, the address from byte 4 and the length from byte
    // 8, all little-endian; the rest stays zero. A direction other than FEL_WRITE is sent as a
    // read.
    vd_put_le16(request, direction == FEL_WRITE ? FEX_CMD_fel_down : FEX_CMD_fel_up);
    vd_put_le32(request + 4, address);
    vd_put_le32(request + 8, length);
    if (efex->SendFelRequest(handle, request, buffer, length) != 0) {
        tools_debug_print("PANIC : _cmd_fel_down() : exec cmd err \n");
        return -1;
    }
    return static_cast<int>(length);
}

int64_t cmd_fel_down(const FexTransportInterface* efex, FexHandle* handle, void* buffer, uint32_t address,
                     uint64_t length, FelDirection direction) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    // Full pieces go first and the last one carries the rest, so two and a half pieces take three
    // requests. A length of 0 returns 0 without a request or any check of the handle. After a
    // failure the earlier pieces stay transferred, and -1 does not tell how many there were.
    while (done < length) {
        const uint64_t rest = length - done;
        const uint32_t piece = rest > VD_FEX_MAX_PIECE ? VD_FEX_MAX_PIECE : static_cast<uint32_t>(rest);
        if (_cmd_fel_down(efex, handle, direction, bytes + done, address + static_cast<uint32_t>(done),
                          piece) != static_cast<int>(piece)) {
            tools_debug_print("PANIC : cmd_fel_down() : down one time ,error\n");
            return -1;
        }
        done += piece;
    }
    return static_cast<int64_t>(length);
}

int64_t cmd_fel_write(const FexTransportInterface* efex, FexHandle* handle, const void* buffer,
                      uint32_t address, uint64_t length) {
    // A write only reads the buffer.
    return cmd_fel_down(efex, handle, const_cast<void*>(buffer), address, length, FEL_WRITE);
}

int64_t cmd_fel_read(const FexTransportInterface* efex, FexHandle* handle, void* buffer, uint32_t address,
                     uint64_t length) {
    return cmd_fel_down(efex, handle, buffer, address, length, FEL_READ);
}

int cmd_fel_run(const FexTransportInterface* efex, FexHandle* handle, uint32_t address) {
    uint8_t request[VD_FES_REQUEST_SIZE] = {};
    vd_put_le16(request, FEX_CMD_fel_run);
    vd_put_le32(request + 4, address);
    // A run request has no data, hence the null buffer and zero length. Success means that the
    // transport accepted the request, not that the started code has finished.
    if (!efex || !handle || !*handle || efex->SendFelRequest(handle, request, nullptr, 0) != 0) {
        tools_debug_print("PANIC : cmd_fel_run() : run fail \n");
        return -1;
    }
    return 0;
}

int dev_manager_open_raw_dev(const FexTransportInterface* efex, const char* path, FexHandle* handle) {
    *handle = nullptr;
    // An open that reports success but leaves a null handle counts as a failure. `handle` itself
    // must not be null, as it is cleared before the checks.
    if (!efex || !path || efex->OpenFexDevice(handle, path) != 0 || !*handle) {
        *handle = nullptr;
        tools_debug_print("PANIC : dev_manager_open_raw_dev() : can not open raw dev\n");
        return -1;
    }
    return 0;
}

int dev_manager_close_raw_dev(const FexTransportInterface* efex, FexHandle* handle) {
    if (!efex || !handle || efex->CloseFexDevice(handle) != 0) {
        tools_debug_print("PANIC : dev_manager_close_raw_dev() : can not close raw dev\n");
        return -1;
    }
    return 0;
}

int dev_manager_open_fes_dev(PrivInfo* info, const TOOL_THREAD_PARA_t* block) {
    if (!info) {
        tools_debug_print("PANIC : dev_manager_open_fel_dev() : priv_info == NULL\n");
        return -1;
    }
    // The mode is checked before the device is touched, so a refusal here leaves `fes_handle` as
    // it was. `block` must not be null.
    if (block->DeviceOpenMode != VD_TOOL_DEVICE_OPEN_MODE) {
        tools_debug_print("PANIC : DeviceOpenMode = %x not support \n", block->DeviceOpenMode);
        return -1;
    }
    // The path must end inside its field; a path without its NUL is refused, never read past.
    if (!memchr(block->DevicePath, 0, sizeof block->DevicePath) ||
        info->efex->OpenFexDevice(&info->fes_handle, block->DevicePath) != 0 || !info->fes_handle) {
        info->fes_handle = nullptr;
        tools_debug_print("PANIC : dev_manager_open_fel_dev() : can not open fel dev\n");
        return -1;
    }
    return 0;
}

int dev_manager_close_fes_dev(PrivInfo* info) {
    if (!info || !info->fes_handle || info->efex->CloseFexDevice(&info->fes_handle) != 0) {
        // The handle is cleared even when closing fails, so a second close stops at the null check
        // instead of passing an old handle to the transport.
        if (info) info->fes_handle = nullptr;
        tools_debug_print("PANIC : _dev_manager_close_efex_dev() : close fail\n");
        return -1;
    }
    info->fes_handle = nullptr;
    return 0;
}

}  // namespace vd::tools
