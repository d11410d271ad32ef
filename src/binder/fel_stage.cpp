// The FEL stage query.
#include "fel_stage.h"

#include <cstdio>
#include <cstring>

#include "vd/fex_wire.h"
#include "vd/le.h"

namespace vd::binder {

namespace {
// Finds out which stage a USB-boot device runs: a handle is opened for this one query, a single
// verify request goes out, and the mode word in the reply decides the stage. While the request is
// under way the handle is also registered with an optional cancel object, so that another thread
// can close it and end the transfer. Failure texts are flushed at once.
void Say(const char* text) {
    fputs(text, stdout);
    fflush(stdout);
}

// Closes the raw device; false when the transport refused.
bool CloseRawDevice(const FexTransportInterface* transport, FexHandle* handle) {
    try {
        if (transport->CloseFexDevice(handle) != 0) {
            Say("PANIC : dev_manager_close_raw_dev() : can not close raw dev\n");
            return false;
        }
    } catch (...) {
        Say("PANIC EXCEPTION: dev_manager_close_raw_dev() : can not close raw dev\n");
    }
    return true;
}
}  // namespace

bool StageQueryCancel::Attach(const FexTransportInterface* transport, FexHandle handle) {
    std::lock_guard lock(mutex_);
    // A Cancel that came before the handle was open is remembered, so the query gives up here and
    // sends nothing.
    if (cancelled_) return false;
    transport_ = transport;
    handle_ = handle;
    return true;
}

void StageQueryCancel::Detach() {
    std::lock_guard lock(mutex_);
    handle_ = nullptr;
}

void StageQueryCancel::Cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    // There is no handle before Attach and after Detach; in both cases only the flag is set.
    if (!handle_) return;
    FexHandle handle = handle_;  // the query's own variable keeps the now stale value
    handle_ = nullptr;
    // The close runs with the lock held, so Detach cannot return while it is still in progress.
    try {
        transport_->CloseFexDevice(&handle);
    } catch (...) {
    }
}

int cmd_common_verify_dev(FexHandle* handle, const FexTransportInterface* transport, uint8_t reply[32]) {
    memset(reply, 0, 32);
    uint8_t request[VD_FES_REQUEST_SIZE] = {};
    vd_put_le16(request, FEX_CMD_common_verify);
    if (transport->SendFelRequest(handle, request, reply, 32) != 0) {
        Say("PANIC : cmd_common_verify_dev() : exec cmd err \n");
        return -1;
    }
    if (memcmp(reply, VD_DEVICE_STATUS_MAGIC, 8) != 0) {
        Say("PANIC : cmd_common_verify_dev() : verify_dev`s magic error \n");
        return -1;
    }
    return 0;
}

int GetCurrentStage(const FexTransportInterface* transport, const char* name, int* stage,
                    uint32_t* hardware_id, StageQueryCancel* cancel) {
    if (!name || !stage || !transport) {
        Say("PANIC : GetCurrentStage() : input == NULL\n");
        return -1;
    }
    FexHandle handle = nullptr;
    if (transport->OpenFexDevice(&handle, name) != 0) {
        Say("PANIC : dev_manager_open_raw_dev() : can not open raw dev\n");
        // A failed open may still have filled the handle, which is then closed here.
        if (handle) CloseRawDevice(transport, &handle);
        Say("PANIC : GetCurrentStage() : open raw dev fail\n");
        return -1;
    }
    if (!handle) {
        Say("PANIC : GetCurrentStage() : open raw dev fail\n");
        return -1;
    }
    if (cancel && !cancel->Attach(transport, handle)) {
        CloseRawDevice(transport, &handle);
        return -1;
    }
    uint8_t reply[VD_DEVICE_STATUS_SIZE];
    int verified = cmd_common_verify_dev(&handle, transport, reply);
    // Detach must come before the closes below, so that a later Cancel no longer finds the handle
    // and cannot close it as well.
    if (cancel) cancel->Detach();
    if (verified != 0) {
        Say("PANIC : GetCurrentStage() : run verify dev cmd ,fail\n");
        CloseRawDevice(transport, &handle);
        return -1;
    }
    // The id is stored before the mode is checked, so it is set even when the stage is rejected.
    // Both fields are little-endian: bytes 78 56 34 12 at offset 8 give 0x12345678.
    if (hardware_id) *hardware_id = vd_le32(reply + 8);
    int found;
    switch (vd_le16(reply + 16)) {
        case VD_DEVICE_MODE_FEL:
            found = kStageFel;
            break;
        case VD_DEVICE_MODE_FES:
            found = kStageFes;
            break;
        default:
            Say("PANIC : GetCurrentStage() : get errer stage\n");
            CloseRawDevice(transport, &handle);
            return -1;
    }
    // The stage is handed out after this check, so a refused close returns -1 with *stage
    // untouched.
    if (!CloseRawDevice(transport, &handle)) {
        Say("PANIC : GetFelPrivateData() : close raw dev fail\n");
        return -1;
    }
    *stage = found;
    return 0;
}

}  // namespace vd::binder
