// CPaintManagerUI: window messages turned into control events (mouse, keys, paint, timers).
#include <algorithm>

#include "dispatch_scope.h"
#include "platform/clock.h"
#include "tooltip.h"
#include "ui/paint_manager.h"

namespace DuiLib {

void CPaintManagerUI::SendEvent(CControlUI* pControl, int type, POINT pt, WPARAM wParam, LPARAM lParam,
                                uint32_t key, WORD keyState) {
    if (!pControl) return;
    TEventUI event;
    event.Type = type;
    event.pSender = pControl;
    event.dwTimestamp = static_cast<DWORD>(vd_tick_ms());
    event.ptMouse = pt;
    event.chKey = key;
    event.wKeyState = keyState;
    event.wParam = wParam;
    event.lParam = lParam;
    pControl->Event(event);
}

void CPaintManagerUI::SetHot(CControlUI* pControl, POINT pt, DWORD /*tick*/) {
    if (pControl == m_pEventHover) return;
    CControlUI* old = m_pEventHover;
    m_pEventHover = pControl;
    if (old) SendEvent(old, UIEVENT_MOUSELEAVE, pt, 0, 0);
    if (pControl && m_pEventHover == pControl) SendEvent(pControl, UIEVENT_MOUSEENTER, pt, 0, 0);
}

static WORD KeyStateOf(WPARAM wParam, bool shift, bool ctrl) {
    WORD state = static_cast<WORD>(wParam & (MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL));
    if (shift) state |= MK_SHIFT;
    if (ctrl) state |= MK_CONTROL;
    return state;
}

bool CPaintManagerUI::HandleMouse(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (uMsg == WM_MOUSEWHEEL || uMsg == WM_CONTEXTMENU) {
        // These carry screen coordinates.
        if (m_hWndPaint && ::IsWindow(m_hWndPaint)) ::ScreenToClient(m_hWndPaint, &pt);
    }
    UpdateLayout();
    // A press or the wheel takes a tooltip away; it comes back once the pointer enters a control.
    if (uMsg != WM_MOUSEMOVE && uMsg != WM_MOUSELEAVE) HideToolTip();
    WORD keys = KeyStateOf(wParam, m_bShiftDown, m_bCtrlDown);
    switch (uMsg) {
        case WM_MOUSEMOVE: {
            m_ptLastMousePos = pt;
            if (m_pEventClick) {
                SendEvent(m_pEventClick, UIEVENT_MOUSEMOVE, pt, wParam, lParam, 0, keys);
                return true;
            }
            CControlUI* c = FindControl(pt);
            if (c && c->GetManager() != this) c = nullptr;
            SetHot(c, pt, 0);
            TrackToolTip(m_pEventHover);
            if (c && m_pEventHover == c) SendEvent(c, UIEVENT_MOUSEMOVE, pt, wParam, lParam, 0, keys);
            return true;
        }
        case WM_MOUSELEAVE:
            TrackToolTip(nullptr);
            SetHot(nullptr, pt, 0);
            return true;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            m_ptLastMousePos = pt;
            CControlUI* c = FindControl(pt);
            if (!c || c->GetManager() != this) return false;
            SetHot(c, pt, 0);
            m_pEventClick = c;
            c->SetFocus();
            SetCapture();
            if (m_pEventClick)
                SendEvent(m_pEventClick, uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, pt,
                          wParam, lParam, 0, keys);
            return true;
        }
        case WM_LBUTTONUP: {
            m_ptLastMousePos = pt;
            ReleaseCapture();
            CControlUI* c = m_pEventClick;
            m_pEventClick = nullptr;
            if (!c) return false;
            SendEvent(c, UIEVENT_BUTTONUP, pt, wParam, lParam, 0, keys);
            return true;
        }
        case WM_RBUTTONDOWN: {
            m_ptLastMousePos = pt;
            CControlUI* c = FindControl(pt);
            if (!c || c->GetManager() != this) return false;
            c->SetFocus();
            SendEvent(c, UIEVENT_RBUTTONDOWN, pt, wParam, lParam, 0, keys);
            return true;
        }
        case WM_CONTEXTMENU: {
            CControlUI* c = FindControl(pt);
            if (!c || c->GetManager() != this) return false;
            SendEvent(c, UIEVENT_CONTEXTMENU, pt, reinterpret_cast<WPARAM>(c), lParam, 0, keys);
            return true;
        }
        case WM_MOUSEWHEEL: {
            CControlUI* c = FindControl(pt);
            if (!c || c->GetManager() != this) return false;
            int delta = static_cast<int16_t>(HIWORD(wParam));
            SendEvent(c, UIEVENT_SCROLLWHEEL, pt, static_cast<WPARAM>(static_cast<intptr_t>(delta)), lParam,
                      0, keys);
            return true;
        }
        default:
            return false;
    }
}

static bool IsFocusable(CControlUI* c) {
    return c->IsVisible() && c->IsEnabled() && c->IsKeyboardEnabled() &&
           (c->GetControlFlags() & UIFLAG_TABSTOP);
}

bool CPaintManagerUI::HandleKey(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    WORD keys = KeyStateOf(0, m_bShiftDown, m_bCtrlDown);
    switch (uMsg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            HideToolTip();
            if (wParam == VK_SHIFT) m_bShiftDown = true;
            if (wParam == VK_CONTROL) m_bCtrlDown = true;
            if (wParam == VK_TAB && m_pRoot) {
                // Tab moves the focus to the next control that takes it.
                std::vector<CControlUI*> order;
                m_pRoot->FindControl(
                    [](CControlUI* c, void* p) -> CControlUI* {
                        if (IsFocusable(c)) static_cast<std::vector<CControlUI*>*>(p)->push_back(c);
                        return nullptr;
                    },
                    &order, UIFIND_VISIBLE | UIFIND_ME_FIRST);
                if (!order.empty()) {
                    auto it = std::find(order.begin(), order.end(), m_pFocus);
                    size_t next = it == order.end() ? 0 : static_cast<size_t>(it - order.begin());
                    if (it != order.end())
                        next = m_bShiftDown ? (next + order.size() - 1) % order.size()
                                            : (next + 1) % order.size();
                    SetFocus(order[next]);
                }
                return true;
            }
            CControlUI* focus = m_pFocus;
            bool focusTakesKeys =
                focus && focus->IsVisible() && focus->IsEnabled() && focus->IsKeyboardEnabled();
            if (wParam == VK_RETURN && !(focusTakesKeys && (focus->GetControlFlags() & UIFLAG_WANTRETURN))) {
                // Enter where no control wants it is the window's "return".
                SendNotify(focusTakesKeys ? focus : m_pRoot, DUI_MSGTYPE_RETURN);
                return true;
            }
            if (!focusTakesKeys) return false;
            m_pEventKey = focus;
            SendEvent(focus, uMsg == WM_KEYDOWN ? UIEVENT_KEYDOWN : UIEVENT_SYSKEY, m_ptLastMousePos, wParam,
                      lParam, static_cast<uint32_t>(wParam), keys);
            return true;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            if (wParam == VK_SHIFT) m_bShiftDown = false;
            if (wParam == VK_CONTROL) m_bCtrlDown = false;
            CControlUI* target = m_pEventKey ? m_pEventKey : m_pFocus;
            m_pEventKey = nullptr;
            if (!target) return false;
            SendEvent(target, UIEVENT_KEYUP, m_ptLastMousePos, wParam, lParam, static_cast<uint32_t>(wParam),
                      keys);
            return true;
        }
        case WM_CHAR: {
            CControlUI* focus = m_pFocus;
            if (!focus || !focus->IsVisible() || !focus->IsEnabled() || !focus->IsKeyboardEnabled())
                return false;
            SendEvent(focus, UIEVENT_CHAR, m_ptLastMousePos, wParam, lParam, static_cast<uint32_t>(wParam),
                      keys);
            return true;
        }
        default:
            return false;
    }
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    DispatchScope scope(this);
    if (uMsg == WM_KEYDOWN || uMsg == WM_KEYUP || uMsg == WM_CHAR || uMsg == WM_SYSKEYDOWN ||
        uMsg == WM_SYSKEYUP) {
        if (PreMessageHandler(uMsg, wParam, lParam, lRes)) return true;
    }
    for (size_t i = 0; i < m_aMessageFilters.size(); ++i) {
        bool handled = false;
        LRESULT r = m_aMessageFilters[i]->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            lRes = r;
            return true;
        }
    }
    lRes = 0;
    switch (uMsg) {
        case WM_PAINT:
            if (!m_hWndPaint) return false;
            HandlePaint();
            return true;
        case WM_SIZE:
            if (m_pFocus) SendEvent(m_pFocus, UIEVENT_WINDOWSIZE, m_ptLastMousePos, wParam, lParam);
            NeedUpdate();
            Invalidate();
            return false;
        case WM_TIMER:
            if (wParam == kToolTipTimer) {
                ShowToolTip();
                return true;
            }
            for (auto& t : m_aTimers) {
                if (t.uWinTimer == wParam) {
                    SendEvent(t.pSender, UIEVENT_TIMER, m_ptLastMousePos, t.nLocalID, lParam);
                    return true;
                }
            }
            return false;
        case WM_CLOSE:
            TrackToolTip(nullptr);
            SetFocus(nullptr);
            SetHot(nullptr, m_ptLastMousePos, 0);
            if (m_bMouseCapture) ReleaseCapture();
            m_pEventClick = nullptr;
            return false;
        case WM_MOUSEMOVE:
        case WM_MOUSELEAVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_CONTEXTMENU:
        case WM_MOUSEWHEEL:
            return HandleMouse(uMsg, wParam, lParam);
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
            return HandleKey(uMsg, wParam, lParam);
        default:
            return false;
    }
}

}  // namespace DuiLib
