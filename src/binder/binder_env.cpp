// The binder's hooks on the real platform.
#include "binder_env.h"

#include "common/log_module.h"
#include "fel_stage.h"
#include "platform/clock.h"
#include "platform/win_dialogs.h"
#include "usb_tree.h"

namespace vd::binder {

BinderEnv DefaultBinderEnv() {
    BinderEnv env;
    env.sleep_ms = [](uint32_t ms) { vd_sleep_ms(ms); };
    env.message_box = [](const char* text, const char* caption) {
        MessageBox(nullptr, text, caption, MB_OK);
    };
    env.stage_query = [](const FexTransportInterface* transport, const char* name, int* stage, uint32_t* id,
                         StageQueryCancel* cancel) {
        return GetCurrentStage(transport, name, stage, id, cancel);
    };
    env.port_lookup = [](const char* serial, std::string* path) { return LookupPortPath(serial, path); };
    env.load_log = []() -> const LogInterface* { return FetchLogTable(); };
    return env;
}

}  // namespace vd::binder
