#pragma once
// Pieces of the screen shared between its files.
#include "platform/win_window.h"

namespace DuiLib {

// Shows a message box as a modal kit window on screen; answers IDOK, IDCANCEL, IDYES or IDNO
// (0 when the window cannot be made).
int ShowScreenMessageBox(HWND owner, const char* text, const char* caption, UINT type);

}  // namespace DuiLib
