#pragma once
// Messages the popup menus send to their top-level window.
#include "platform/win_window.h"

namespace vardodebug::menu {

enum : UINT {
    // An enabled leaf item was pressed: wParam the item's name (const char*), lParam the control that
    // got the press. Sent synchronously, while the menus still exist (their closes are posted).
    UM_MENU_CLICK = 12024,
    // A menu window was built: wParam its root container (CControlUI*), lParam the menu's name
    // (const char*). Sent synchronously during the window's creation.
    UM_MENU_INIT = 12025,
};

}  // namespace vardodebug::menu
