#pragma once
// What the binder needs from its surroundings, as replaceable hooks: the defaults talk to the real
// platform (clock, message boxes, the transport, sysfs); tests script them.
#include <stdint.h>

#include <functional>
#include <string>

#include "fel_stage.h"
#include "vd/log.h"
#include "vd/transport.h"

namespace vd::binder {

struct BinderEnv {
    // Sleeps the calling thread.
    std::function<void(uint32_t ms)> sleep_ms;
    // A message box without owner window (OK button); returns once it was answered.
    std::function<void(const char* text, const char* caption)> message_box;
    // The FEL stage query (see fel_stage.h): 0 with *stage and *hardware_id set, -1 on failure;
    // `cancel` ends it early.
    std::function<int(const FexTransportInterface* transport, const char* name, int* stage,
                      uint32_t* hardware_id, StageQueryCancel* cancel)>
        stage_query;
    // The port path of the USB device one of whose strings equals `serial` (see usb_tree.h).
    std::function<bool(const char* serial, std::string* path)> port_lookup;
    // The log module's table, or NULL when there is none.
    std::function<const LogInterface*()> load_log;
    // The full path of bind.ini; "" means the program directory's "bind.ini".
    std::string ini_path;
    // One of the five waiting steps for the stage query.
    uint32_t stage_wait_step_ms = 1000;
};

// The hooks that use the real platform.
BinderEnv DefaultBinderEnv();

}  // namespace vd::binder
