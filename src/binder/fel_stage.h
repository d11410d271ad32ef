#pragma once
// The FEL stage query: opens a USB-boot device with a handle of its own, sends one verify request
// and reads which stage the device runs from the reply. Its texts go to standard output.
#include <stdint.h>

#include <mutex>

#include "vd/transport.h"

namespace vd::binder {

enum : int { kStageFel = 0xE1, kStageFes = 0xE2 };

// Lets another thread end a query whose device does not answer: Cancel closes the query's handle,
// which ends the transfer pending on it (the transport's rule), so the query returns -1.
class StageQueryCancel {
  public:
    // The query's open handle; false when the query was cancelled already (it then gives up).
    bool Attach(const FexTransportInterface* transport, FexHandle handle);
    // The query closes its handle itself from here on.
    void Detach();
    void Cancel();

  private:
    std::mutex mutex_;  // guards the fields below
    const FexTransportInterface* transport_ = nullptr;
    FexHandle handle_ = nullptr;
    bool cancelled_ = false;
};

// One verify request on an open handle into a 32-byte reply; 0 when it was answered with the
// "VDUSBFEX" signature, else -1.
int cmd_common_verify_dev(FexHandle* handle, const FexTransportInterface* transport, uint8_t reply[32]);

// 0 with *stage (kStageFel or kStageFes) and *hardware_id set; -1 on any failure (the hardware id
// may then already be set, the stage is not). The device is closed again on every path after it
// was opened. `hardware_id` and `cancel` may be NULL.
int GetCurrentStage(const FexTransportInterface* transport, const char* name, int* stage,
                    uint32_t* hardware_id, StageQueryCancel* cancel = nullptr);

}  // namespace vd::binder
