// VardoFuncExecute: the test-case runner plug-in.
#include "runner.h"
#include "vd/export.h"

namespace {

int RunSlot(RunContext*, ResultCallback) {
    return 0;
}  // the runner is not itself a test case

const PluginInterface kRunnerInterface = {runner::InitRunner, RunSlot, nullptr, nullptr};

}  // namespace

VD_EXPORT const PluginInterface* GetInterface(const void* /*unused*/) {
    return &kRunnerInterface;
}
