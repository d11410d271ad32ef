#pragma once
// The window messages of the main window (sent or posted to it). UM_MENU_CLICK and UM_MENU_INIT
// come from the popup menus (menu/menu_messages.h), UM_BUSY_STATE and UM_RES_* from the plug-ins
// and the view library (vd/host_ui.h).
#include "menu/menu_messages.h"
#include "platform/win_window.h"
#include "vd/host_ui.h"

namespace vardodebug {

enum : UINT {
    UM_USB_EVENT = 10002,           // wParam int* event, lParam DeviceItem*; from ForwardUsbEvent
    UM_SHOW_ABOUT = 10003,          // posted by the help menu
    UM_OPEN_HELP_DOC = 10004,       // posted by the help menu
    UM_START_DEBUG_VIEWER = 10005,  // posted by the menu's debug-output item
    UM_CONNECT_DEVICE = 10006,      // wParam 1 success / 0 failure, lParam DeviceStatus* (FEX) or NULL
    UM_DISCONNECT_DEVICE = 10007,   // wParam, lParam not used
};

using menu::UM_MENU_CLICK;
using menu::UM_MENU_INIT;

}  // namespace vardodebug
