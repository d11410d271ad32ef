#include "menu_wnd.h"

#include "runner_page.h"

namespace runner {

using namespace DuiLib;

void MenuWnd::ShowAt(POINT screen) {
    HWND window = GetHWND();
    if (!window) return;
    SIZE size = m_PaintManager.GetInitSize();
    ::SetWindowPos(window, HWND_TOPMOST, screen.x, screen.y, size.cx > 0 ? size.cx : 140,
                   size.cy > 0 ? size.cy : 90, SWP_NOACTIVATE);
    ShowWindow(true, true);
    ::SetForegroundWindow(window);
}

void MenuWnd::Notify(TNotifyUI& msg) {
    if (msg.sType != DUI_MSGTYPE_ITEMCLICK || !msg.pSender) return;
    CDuiString name = msg.pSender->GetName();
    ShowWindow(false, false);
    UINT message = 0;
    if (name == "menu_Add") message = UM_TESTCASE_ADD;
    if (name == "menu_Delete") message = UM_TESTCASE_REMOVE;
    if (name == "menu_Revise") message = UM_TESTCASE_MODIFY;
    if (message) ::SendMessage(page_.MainWindow(), message, 0, 0);
}

void MenuWnd::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;
}

}  // namespace runner
