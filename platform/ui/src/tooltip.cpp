// Tooltips of the paint manager: a small kit window with the hot control's tooltip text, shown
// below the pointer after a pause, never taking the activation from the window it explains.
#include <algorithm>
#include <string>

#include "tooltip.h"
#include "ui/kit.h"

namespace DuiLib {

namespace {

constexpr UINT kToolTipDelayMs = 400;
constexpr int kPointerGap = 20;  // the tooltip's top below the pointer

class CToolTipWnd : public CWindowWnd {
  public:
    // `created` is set once the window's WM_CREATE ran: from then on the window owns the object.
    CToolTipWnd(std::string text, bool* created) : m_text(std::move(text)), m_created(created) {}

  protected:
    LPCTSTR GetWindowClassName() const override { return "KitToolTip"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_CREATE) {
            *m_created = true;
            m_pm.Init(m_hWnd);
            auto* text = new CTextUI;
            text->SetText(m_text.c_str());
            text->SetBkColor(0xFFFFFFE1);
            text->SetBorderSize(1);
            text->SetBorderColor(0xFF767676);
            text->SetTextPadding(RECT{4, 2, 4, 2});
            m_pm.AttachDialog(text);
            return 0;
        }
        if (uMsg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
        LRESULT lRes = 0;
        if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    void OnFinalMessage(HWND) override { delete this; }

  private:
    std::string m_text;
    bool* m_created;
    CPaintManagerUI m_pm;
};

}  // namespace

void CPaintManagerUI::TrackToolTip(CControlUI* pHot) {
    if (pHot == m_pToolTipFor) return;
    HideToolTip();
    m_pToolTipFor = pHot;
    if (pHot && !pHot->GetToolTip().empty() && m_hWndPaint && ::IsWindow(m_hWndPaint))
        ::SetTimer(m_hWndPaint, kToolTipTimer, kToolTipDelayMs, nullptr);
}

void CPaintManagerUI::ShowToolTip() {
    if (m_hWndPaint) ::KillTimer(m_hWndPaint, kToolTipTimer);
    CControlUI* c = m_pToolTipFor;
    if (!c || c != m_pEventHover || !c->IsVisible() || c->GetToolTip().empty() || m_hwndToolTip) return;
    if (!m_hWndPaint || !::IsWindow(m_hWndPaint)) return;
    const CDuiString text = c->GetToolTip();
    SIZE sz =
        CRenderEngine::GetTextSize(this, text.c_str(), -1, DT_WORDBREAK, std::max(40, c->GetToolTipWidth()));
    int cx = sz.cx + 10, cy = sz.cy + 6;
    POINT pt = m_ptLastMousePos;
    ::ClientToScreen(m_hWndPaint, &pt);
    RECT area{};
    ::GetWorkArea(&area);
    int x = std::max(static_cast<int>(area.left), std::min(pt.x, static_cast<int>(area.right) - cx));
    int y = pt.y + kPointerGap;
    if (y + cy > area.bottom) y = pt.y - cy - 4;  // no room below: above the pointer
    bool created = false;
    auto* tip = new CToolTipWnd(text, &created);
    HWND owner = ::GetAncestor(m_hWndPaint, GA_ROOT);
    HWND hwnd = tip->Create(owner, text.c_str(), WS_POPUP,
                            WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, x, y, cx, cy);
    if (!hwnd) {
        if (!created) delete tip;  // else its window went and took it along
        return;
    }
    m_hwndToolTip = hwnd;
    ::ShowWindow(m_hwndToolTip, SW_SHOWNOACTIVATE);
}

void CPaintManagerUI::HideToolTip() {
    if (m_hWndPaint && ::IsWindow(m_hWndPaint)) ::KillTimer(m_hWndPaint, kToolTipTimer);
    HWND tip = m_hwndToolTip;
    m_hwndToolTip = nullptr;
    if (tip && ::IsWindow(tip)) ::DestroyWindow(tip);
}

}  // namespace DuiLib
