#pragma once
// The paint manager's tooltip timer, shared by the tooltip window and the message handling.
#include "platform/win_window.h"

namespace DuiLib {

// The window timer of a due tooltip; below the ids the manager gives control timers.
constexpr UINT_PTR kToolTipTimer = 0x0F00;

}  // namespace DuiLib
