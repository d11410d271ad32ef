#pragma once
// Host notices: message VD_UM_TOOL_NOTICE to the window in the block's Hwnd, sent synchronously
// with the block as lParam. The block's fields are written even when Hwnd is 0 (then nothing is
// delivered). Each returns 0, or -1 where a notice cannot be built (then nothing is sent).
#include <stdint.h>

#include <string>

#include "vd/tool_library.h"

namespace vd::tools {

int tools_commu_send_progress(TOOL_THREAD_PARA_t* block, uint32_t percent);
int tools_commu_send_status(TOOL_THREAD_PARA_t* block, uint32_t index);
int tools_commu_send_error(TOOL_THREAD_PARA_t* block, uint32_t number, const char* text);
int tools_commu_send_finish(TOOL_THREAD_PARA_t* block);

// The numbered error with its stored text (see the burn step machine).
int tools_send_numbered_error(TOOL_THREAD_PARA_t* block, uint32_t number);

// Status text by index ("" for an index the library does not send).
const char* tools_status_text(uint32_t index);

// The remaining-time text for `remaining` percent (100 - progress) of a burn of an image of
// `image_size` bytes (0 = unknown).
std::string tools_commu_left_time(uint64_t image_size, uint32_t remaining);

// The one place a notice leaves the library: a synchronous message to the host window.
void tools_deliver_notice(uintptr_t window, uint32_t kind, TOOL_THREAD_PARA_t* block);

}  // namespace vd::tools
