/*
 * Fills the about box with its title and closes it on Enter or its close buttons. Each of these
 * posts WM_CLOSE instead of closing at once, so the handler, including the kit's own Notify,
 * finishes while the window still exists.
 */
#include "help_info_wnd.h"

#include <stdio.h>

namespace vardodebug {

using namespace DuiLib;

CDuiString CHelpInfoWnd::TitleText() {
    char title[1024];
    snprintf(title, sizeof title, "<b>%s %s</b>", "调试工具", "v1.1.0");
    return title;
}

void CHelpInfoWnd::InitWindow() {
    // Null when the skin has no such control or it is of another type.
    m_checkButton = dynamic_cast<CButtonUI*>(m_PaintManager.FindControl("checkBtn"));
    m_closeButton = dynamic_cast<CButtonUI*>(m_PaintManager.FindControl("closeBtn"));
    if (CControlUI* title = m_PaintManager.FindControl("pltitle")) title->SetText(TitleText().c_str());
}

LRESULT CHelpInfoWnd::ResponseDefaultKeyEvent(WPARAM wParam) {
    if (wParam == VK_RETURN) {
        PostMessage(WM_CLOSE, 1, 0);
        return TRUE;
    }
    return WindowImplBase::ResponseDefaultKeyEvent(wParam);
}

void CHelpInfoWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == DUI_MSGTYPE_WINDOWINIT) {
        // The window layer has no window regions: the skin's round corners stand for them.
        m_shadow.Create(m_hWnd);
        m_shadow.SetPosition(0, 0);
        m_shadow.SetSize(5);
    } else if (StrEqNoCase(msg.sType.c_str(), DUI_MSGTYPE_CLICK)) {
        // The check button never closes the box; a sender closes it by being m_closeButton or by
        // the name "closebtn".
        if (msg.pSender && msg.pSender != m_checkButton &&
            (msg.pSender == m_closeButton || msg.pSender->GetName() == "closebtn"))
            PostMessage(WM_CLOSE, 1, 0);
    } else if (StrEqNoCase(msg.sType.c_str(), DUI_MSGTYPE_RETURN)) {
        PostMessage(WM_CLOSE, 1, 0);
    }
    WindowImplBase::Notify(msg);
}

}  // namespace vardodebug
