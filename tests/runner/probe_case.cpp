// A test-case library for the runner's tests: it records what the runner hands it, so a test can
// look at the run block and the calls. Built twice: with an information record (stage from
// PROBE_STAGE) and without GetInfo.
#include <string.h>

#include <atomic>
#include <string>

#include "probe_state.h"
#include "vd/export.h"
#include "vd/plugin.h"

namespace {

ProbeState g_state;  // the probe's record of its calls, read by the tests through ProbeGetState

int ProbeInit(const HostUiInterface* ui, const DeviceCommandInterface* command,
              const DeviceListInterface* devices, const ImageInterface* image, const AdbInterface* adb) {
    ++g_state.init_calls;
    g_state.init_had_four_tables = ui && command && devices && image;
    g_state.init_fifth_table = adb;
    return g_state.init_answer;
}

int ProbeRun(RunContext* context, ResultCallback callback) {
    ++g_state.run_calls;
    g_state.seen = *context;
    g_state.seen_start_address_null = context->start_address == nullptr;
    g_state.seen_rw_type = context->rw_type ? context->rw_type : "(null)";
    g_state.seen_save_path = context->save_path ? context->save_path : "(null)";
    // Leave traces a later run must not see.
    context->read_size = 4242;
    context->start_address = "0x1234";
    if (callback && g_state.send_text[0])
        callback(g_state.send_text, int32_t(strlen(g_state.send_text) + 1), "default_text_tab");
    return 0;
}

int ProbeStop() {
    ++g_state.stop_calls;
    return 0;
}

#ifdef PROBE_STAGE
int ProbeGetInfo(PluginInfo* info) {
    strcpy(info->author, "probe author");
    strcpy(info->date, "2026/12/31");
    strcpy(info->description, "records what the runner hands it");
    strcpy(info->stage, PROBE_STAGE);
    info->stop_enable = 1;
    return 0;
}
const PluginInterface kTable = {ProbeInit, ProbeRun, ProbeStop, ProbeGetInfo};
#else
const PluginInterface kTable = {ProbeInit, ProbeRun, ProbeStop, nullptr};
#endif

}  // namespace

VD_EXPORT const PluginInterface* GetInterface(const void*) {
    return &kTable;
}
VD_EXPORT ProbeState* ProbeGetState() {
    return &g_state;
}
