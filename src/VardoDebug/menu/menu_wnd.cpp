// CMenuWnd: a popup menu window, top menu or sub-menu.
#include <algorithm>

#include "menu/menu.h"

namespace vardodebug::menu {

using namespace DuiLib;

ContextMenuObserverType& ContextMenuObserver() {
    static ContextMenuObserverType observer;
    return observer;
}

HWND TopLevelWindowOf(HWND window) {
    HWND top = window;
    for (HWND up = ::GetParent(top); up; up = ::GetParent(top)) top = up;
    return top;
}

CMenuWnd::CMenuWnd(HWND parent, const char* menuName)
    : m_hParent(parent), m_sMenuName(menuName ? menuName : "") {}

CMenuWnd* CMenuWnd::FromWindow(HWND hwnd) {
    for (ContextMenuReceiver* r : ContextMenuObserver().Receivers()) {
        auto* menu = dynamic_cast<CMenuWnd*>(r);
        if (menu && menu->GetHWND() == hwnd && hwnd) return menu;
    }
    return nullptr;
}

void CMenuWnd::Init(CMenuElementUI* owner, STRINGorID skin, const char* type, POINT point) {
    m_BasedPoint = point;
    m_pOwner = owner;
    if (type && *type) m_sType = type;
    m_sSkin = skin.m_lpstr ? skin.m_lpstr : "";
    ContextMenuObserver().AttachReceiver(this);
    HWND parent = m_pOwner && m_pOwner->GetManager() ? m_pOwner->GetManager()->GetPaintWindow() : m_hParent;
    HWND self = Create(parent, "", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, CDuiRect());
    if (!self) {
        // Without a window there is no final message to clean up after us.
        DetachFromObservers();
        if (m_pOwner) m_pOwner->m_pWindow = nullptr;
        delete this;
        return;
    }
    ::ShowWindow(self, SW_SHOW);
    ::SendMessage(TopLevelWindowOf(self), WM_NCACTIVATE, TRUE, 0);
}

BOOL CMenuWnd::HandleBroadcast(ContextMenuParam param) {
    if (param.kind == ContextMenuParam::kCloseAll)
        Close(1);
    else if (param.kind == ContextMenuParam::kCloseSubMenus && HasAncestor(param.window))
        Close(1);
    return TRUE;
}

bool CMenuWnd::HasAncestor(HWND window) const {
    if (!window || !m_hWnd) return false;
    for (HWND up = ::GetParent(m_hWnd); up; up = ::GetParent(up))
        if (up == window) return true;
    return false;
}

LRESULT CMenuWnd::OnCreateTopMenu() {
    m_pm.Init(m_hWnd);
    CDialogBuilder builder;
    CMenuBuilderCallback callback;
    CControlUI* root = builder.Create(STRINGorID(m_sSkin), m_sType.c_str(), &callback, &m_pm);
    if (root) m_pm.AttachDialog(root);
    RECT work{};
    ::GetWorkArea(&work);
    SIZE size{0, 0};
    if (root) size = root->EstimateSize(SIZE{work.right - work.left, work.bottom - work.top});
    // The menu opens at the point as it is, without moving it inside the screen.
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_BasedPoint.x, m_BasedPoint.y, size.cx, size.cy, SWP_SHOWWINDOW);
    m_pm.SetInitSize(size.cx, size.cy);
    ::SetForegroundWindow(m_hWnd);
    ::SendMessage(TopLevelWindowOf(m_hWnd), UM_MENU_INIT, reinterpret_cast<WPARAM>(root),
                  reinterpret_cast<LPARAM>(m_sMenuName.c_str()));
    return 0;
}

LRESULT CMenuWnd::OnCreateSubMenu() {
    DWORD style = static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE));
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, (style & ~WS_CAPTION) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    m_pm.Init(m_hWnd);
    m_pLayout = new CMenuUI;
    m_pLayout->SetManager(&m_pm, nullptr, true);
    if (CPaintManagerUI* ownerPm = m_pOwner->GetManager())
        if (LPCTSTR defaults = ownerPm->GetDefaultAttributeList("Menu"))
            m_pLayout->ApplyAttributeList(defaults);
    m_pLayout->SetBkColor(0xFFFFFFFF);
    m_pLayout->SetBorderColor(0xFF85E4FF);
    m_pLayout->SetBorderSize(0);
    m_pLayout->BorrowItems();
    m_pLayout->EnableScrollBar(true);
    for (CMenuElementUI* item : m_pOwner->SubItems()) {
        item->SetOwner(m_pLayout);
        m_pLayout->Add(item);
    }
    m_pm.AttachDialog(m_pLayout);
    PlaceSubMenu();
    ::SendMessage(TopLevelWindowOf(m_hWnd), UM_MENU_INIT, reinterpret_cast<WPARAM>(m_pLayout),
                  reinterpret_cast<LPARAM>(m_sMenuName.c_str()));
    return 0;
}

// Right of the owner's menu at the owner item's height; upwards or to the left where the screen
// (or an earlier menu) leaves no room.
void CMenuWnd::PlaceSubMenu() {
    HWND ownerWnd = m_pOwner->GetManager()->GetPaintWindow();
    RECT rcOwner = m_pOwner->GetPos();
    RECT rcWindow{};
    ::GetWindowRect(ownerWnd, &rcWindow);
    RECT work{};
    ::GetWorkArea(&work);
    SIZE available{work.right - work.left, work.bottom - work.top};
    int width = 0, height = 0;
    for (int i = 0; i < m_pLayout->GetCount(); ++i) {
        CControlUI* item = m_pLayout->GetItemAt(i);
        if (!item || !item->IsVisible()) continue;
        SIZE sz = item->EstimateSize(available);
        width = std::max(width, static_cast<int>(sz.cx));
        height += sz.cy;
    }
    width += 4;
    height += 4;
    POINT ownerTop{rcOwner.left, rcOwner.top};
    ::ClientToScreen(ownerWnd, &ownerTop);
    RECT rc{rcWindow.right, ownerTop.y, rcWindow.right + width + 2, ownerTop.y + height};

    bool reachRight = false, reachBottom = false;
    for (ContextMenuReceiver* r : ContextMenuObserver().Receivers()) {
        auto* menu = dynamic_cast<CMenuWnd*>(r);
        if (!menu || !menu->GetHWND()) continue;
        RECT other{};
        ::GetWindowRect(menu->GetHWND(), &other);
        reachRight = other.left >= rcWindow.right;
        reachBottom = other.top >= rcWindow.bottom;
        if (menu->GetHWND() == ownerWnd || reachRight || reachBottom) break;
    }
    if (reachBottom) {
        rc.bottom = rcWindow.top;
        rc.top = rc.bottom - height;
    }
    if (reachRight) {
        rc.right = rcWindow.left;
        rc.left = rc.right - width;
    }
    if (rc.bottom > work.bottom) {
        rc.bottom = rc.top;
        rc.top = rc.bottom - height;
    }
    if (rc.right > work.right) {
        rc.right = rcWindow.left;
        rc.left = rc.right - width;
        rc.top = rcWindow.bottom;
        rc.bottom = rc.top + height;
    }
    if (rc.top < work.top) {
        rc.top = ownerTop.y;
        rc.bottom = rc.top + height;
    }
    if (rc.left < work.left) {
        rc.left = rcWindow.right;
        rc.right = rc.left + width;
    }
    ::MoveWindow(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
}

void CMenuWnd::ReattachOwner() {
    if (!m_pOwner || !m_pOwner->GetManager()) return;
    m_pOwner->SetManager(m_pOwner->GetManager(), m_pOwner->GetParent(), false);
    m_pOwner->SetPos(m_pOwner->GetPos(), false);
}

void CMenuWnd::DestroySubMenus() {
    for (ContextMenuReceiver* r : ContextMenuObserver().Receivers()) {
        auto* menu = dynamic_cast<CMenuWnd*>(r);
        if (menu && menu != this && menu->HasAncestor(m_hWnd) && ::IsWindow(menu->GetHWND()))
            ::DestroyWindow(menu->GetHWND());
    }
}

LRESULT CMenuWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_CREATE:
            return m_pOwner ? OnCreateSubMenu() : OnCreateTopMenu();
        case WM_CLOSE:
            DestroySubMenus();
            if (m_pOwner) {
                ReattachOwner();
                m_pOwner->SetFocus();
            }
            break;
        case WM_DESTROY:
            DestroySubMenus();
            break;
        case WM_KILLFOCUS: {
            HWND gaining = reinterpret_cast<HWND>(wParam);
            if (gaining && FromWindow(gaining)) return 0;
            ContextMenuObserver().BroadcastBackward(ContextMenuParam{ContextMenuParam::kCloseAll, m_hWnd});
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) Close(1);
            break;
        case WM_CONTEXTMENU:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            return 0;
        default:
            break;
    }
    LRESULT lRes = 0;
    if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CMenuWnd::OnFinalMessage(HWND /*hWnd*/) {
    DetachFromObservers();
    if (m_pOwner) {
        ReattachOwner();
        if (m_pLayout) m_pLayout->RemoveAll();  // borrowed: nothing is deleted
        CControlUI* ownerList = m_pOwner->GetParent();
        while (ownerList && !ownerList->GetInterface("IListOwner")) ownerList = ownerList->GetParent();
        for (CMenuElementUI* item : m_pOwner->SubItems()) {
            item->SetOwner(ownerList);
            item->SetVisible(false);
            item->SetInternVisible(false);
        }
        m_pOwner->m_pWindow = nullptr;
        m_pOwner->m_uButtonState &= ~UISTATE_PUSHED;
        m_pOwner->Invalidate();
    }
    delete this;
}

CControlUI* CMenuBuilderCallback::CreateControl(LPCTSTR pstrClass) {
    if (StrEqNoCase(pstrClass, "Menu")) return new CMenuUI;
    if (StrEqNoCase(pstrClass, "MenuElement")) return new CMenuElementUI;
    return nullptr;
}

}  // namespace vardodebug::menu
