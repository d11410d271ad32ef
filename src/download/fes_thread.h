#pragma once
// The burn: slot 0 of the table. Runs on the caller's thread from start to end.
#include "vd/tool_library.h"

namespace vd::tools {

// 0 success; otherwise the numbered error of the failed step or one of the fixed values.
int fes_thread(TOOL_THREAD_PARA_t* block);

}  // namespace vd::tools
