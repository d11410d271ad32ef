// CMenuUI and CMenuElementUI: the list and the items of a popup menu.
#include <algorithm>

#include "menu/menu.h"

namespace vardodebug::menu {

using namespace DuiLib;

namespace {

bool IsMenuElement(CControlUI* control) {
    return control && control->GetInterface("MenuElement") != nullptr;
}

}  // namespace

// ---- CMenuUI ----

CMenuUI::CMenuUI() {
    if (GetHeader()) GetHeader()->SetVisible(false);
}

LPCTSTR CMenuUI::GetClass() const {
    return "MenuUI";
}

void* CMenuUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "Menu")) return static_cast<CMenuUI*>(this);
    return CListUI::GetInterface(pstrName);
}

SIZE CMenuUI::EstimateSize(SIZE szAvailable) {
    int width = 0, height = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* item = GetItemAt(i);
        if (!item || !item->IsVisible()) continue;
        SIZE sz = item->EstimateSize(szAvailable);
        width = std::max(width, static_cast<int>(sz.cx));
        height += sz.cy;
    }
    // The frame of the menu (its border and inset) around the items.
    RECT inset = GetInset();
    int border = GetBorderSize();
    width += inset.left + inset.right + 2 * border;
    height += inset.top + inset.bottom + 2 * border;
    return SIZE{width, height};
}

void CMenuUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // A menu has no columns: the list's own layout would show its hidden header for a moment to
    // measure them, and that asks for another layout every time it is painted.
    CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
}

int CMenuUI::GetItemIndex(CControlUI* pControl) const {
    if (!IsMenuElement(pControl)) return -1;
    return CListUI::GetItemIndex(pControl);
}

bool CMenuUI::SetItemIndex(CControlUI* pControl, int iIndex) {
    if (!IsMenuElement(pControl)) return false;
    return CListUI::SetItemIndex(pControl, iIndex);
}

bool CMenuUI::Add(CControlUI* pControl) {
    return AddAt(pControl, GetCount());
}

bool CMenuUI::AddAt(CControlUI* pControl, int iIndex) {
    if (!IsMenuElement(pControl)) return false;
    if (!CListUI::AddAt(pControl, iIndex)) return false;
    // Adding made the item's subtree visible; its sub-menu stays hidden until it is opened.
    for (CMenuElementUI* sub :
         static_cast<CMenuElementUI*>(pControl->GetInterface("MenuElement"))->SubItems())
        sub->SetInternVisible(false);
    return true;
}

bool CMenuUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
    if (!IsMenuElement(pControl)) return false;
    return CListUI::Remove(pControl, bDoNotDestroy);
}

void CMenuUI::BorrowItems() {
    // The items live in the list's body; the list itself still owns its body and header.
    if (GetList()) GetList()->SetAutoDestroy(false);
}

// ---- CMenuElementUI ----

CMenuElementUI::CMenuElementUI() {
    SetFixedHeight(25);
    SetMouseChildEnabled(true);
}

CMenuElementUI::~CMenuElementUI() {
    // An item that goes while its sub-menu is open takes the sub-menu with it first.
    if (CMenuWnd* window = m_pWindow) {
        m_pWindow = nullptr;
        if (window->m_pLayout) window->m_pLayout->RemoveAll();
        window->m_pOwner = nullptr;
        ::DestroyWindow(window->GetHWND());
    }
}

LPCTSTR CMenuElementUI::GetClass() const {
    return "MenuElement";
}

void* CMenuElementUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "MenuElement")) return static_cast<CMenuElementUI*>(this);
    return CListContainerElementUI::GetInterface(pstrName);
}

std::vector<CMenuElementUI*> CMenuElementUI::SubItems() const {
    std::vector<CMenuElementUI*> items;
    for (CControlUI* child : m_items)
        if (IsMenuElement(child))
            items.push_back(static_cast<CMenuElementUI*>(child->GetInterface("MenuElement")));
    return items;
}

HWND CMenuElementUI::PaintWindow() const {
    return m_pManager ? m_pManager->GetPaintWindow() : nullptr;
}

bool CMenuElementUI::ShowSubItems() {
    std::vector<CMenuElementUI*> items = SubItems();
    for (CMenuElementUI* item : items) item->SetVisible(true);
    return !items.empty();
}

void CMenuElementUI::OpenSubMenu() {
    if (m_pWindow) return;
    m_pWindow = new CMenuWnd(PaintWindow(), GetName().c_str());
    ContextMenuObserver().BroadcastBackward(
        ContextMenuParam{ContextMenuParam::kCloseSubMenus, PaintWindow()});
    m_pWindow->Init(this, "", "", POINT{0, 0});
}

void CMenuElementUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_MOUSEENTER) {
        CListContainerElementUI::DoEvent(event);
        if (m_pWindow) return;
        bool hasSubMenu = ShowSubItems();
        if (m_pOwner) m_pOwner->SelectItem(GetIndex(), true);
        if (hasSubMenu) {
            OpenSubMenu();
        } else {
            ContextMenuObserver().BroadcastBackward(
                ContextMenuParam{ContextMenuParam::kCloseSubMenus, PaintWindow()});
        }
        return;
    }
    if (event.Type == UIEVENT_BUTTONDOWN) {
        if (!IsEnabled()) return;
        CListContainerElementUI::DoEvent(event);
        if (m_pWindow) return;
        if (ShowSubItems()) {
            OpenSubMenu();
            return;
        }
        HWND paintWindow = PaintWindow();
        std::string name = GetName();
        // The closes are posted: the click is handled while the menus still exist.
        ContextMenuObserver().BroadcastBackward(ContextMenuParam{ContextMenuParam::kCloseAll, paintWindow});
        ::SendMessage(TopLevelWindowOf(paintWindow), UM_MENU_CLICK, reinterpret_cast<WPARAM>(name.c_str()),
                      reinterpret_cast<LPARAM>(event.pSender ? event.pSender : this));
        return;
    }
    CListContainerElementUI::DoEvent(event);
}

bool CMenuElementUI::Activate() {
    bool activated = CListContainerElementUI::Activate();
    if (!activated || !IsSelected()) return activated;
    if (m_pWindow) return true;
    if (ShowSubItems())
        OpenSubMenu();
    else
        ContextMenuObserver().BroadcastBackward(ContextMenuParam{ContextMenuParam::kCloseAll, PaintWindow()});
    return true;
}

SIZE CMenuElementUI::EstimateSize(SIZE szAvailable) {
    int width = 0, height = 0;
    for (CControlUI* child : m_items) {
        if (!child->IsVisible() || IsMenuElement(child)) continue;
        SIZE sz = child->EstimateSize(szAvailable);
        width = std::max(width, static_cast<int>(sz.cx));
        height += sz.cy;
    }
    if (height == 0 && m_pManager) {
        TListInfoUI* info = m_pOwner ? m_pOwner->GetListInfo() : nullptr;
        RECT padding = info ? info->rcTextPadding : RECT{0, 0, 0, 0};
        int font = info ? info->nFont : -1;
        UINT style = (info ? info->uTextStyle : 0) & ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM);
        SIZE text = CRenderEngine::GetTextSize(m_pManager, m_sText.c_str(), font, style | DT_SINGLELINE, 0);
        width = text.cx + padding.left + padding.right + 20;
        height = text.cy + padding.top + padding.bottom;
    }
    if (GetFixedWidth() > 0) width = std::max(width, static_cast<int>(GetFixedWidth()));
    if (GetFixedHeight() != 0) height = GetFixedHeight();
    return SIZE{width, height};
}

void CMenuElementUI::SetPos(RECT rc, bool bNeedInvalidate) {
    std::vector<CMenuElementUI*> items = SubItems();
    std::vector<bool> was;
    for (CMenuElementUI* item : items) {
        was.push_back(item->m_bInternVisible);
        item->m_bInternVisible = false;
    }
    CListContainerElementUI::SetPos(rc, bNeedInvalidate);
    for (size_t i = 0; i < items.size(); ++i) items[i]->m_bInternVisible = was[i];
}

CControlUI* CMenuElementUI::FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) {
    if (!(uFlags & UIFIND_HITTEST)) return CListContainerElementUI::FindControl(Proc, pData, uFlags);
    std::vector<CMenuElementUI*> items = SubItems();
    std::vector<bool> was;
    for (CMenuElementUI* item : items) {
        was.push_back(item->m_bInternVisible);
        item->m_bInternVisible = false;
    }
    CControlUI* found = CListContainerElementUI::FindControl(Proc, pData, uFlags);
    for (size_t i = 0; i < items.size(); ++i) items[i]->m_bInternVisible = was[i];
    return found;
}

void CMenuElementUI::SetVisible(bool bVisible) {
    CControlUI::SetVisible(bVisible);
    for (CControlUI* child : m_items)
        if (!IsMenuElement(child)) child->SetInternVisible(IsVisible());
}

void CMenuElementUI::SetInternVisible(bool bVisible) {
    CControlUI::SetInternVisible(bVisible);
    for (CControlUI* child : m_items)
        if (!IsMenuElement(child)) child->SetInternVisible(IsVisible());
}

void CMenuElementUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    RECT clip{};
    if (!::IntersectRect(&clip, &rcPaint, &m_rcItem)) return;
    DrawItemBk(hDC, m_rcItem);
    DrawItemText(hDC, m_rcItem);
    CRenderClip guard(hDC, clip);
    for (CControlUI* child : m_items) {
        if (!child->IsVisible() || IsMenuElement(child)) continue;
        RECT meet{};
        if (!::IntersectRect(&meet, &clip, &child->GetPos())) continue;
        child->DoPaint(hDC, clip);
    }
    if (IsVScrollEnabled()) PaintScrollBar(hDC);
}

void CMenuElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
    if (m_sText.empty() || !m_pOwner) return;
    TListInfoUI* info = m_pOwner->GetListInfo();
    DWORD color = info->dwTextColor;
    if (!IsEnabled())
        color = info->dwDisabledTextColor;
    else if (IsSelected())
        color = info->dwSelectedTextColor;
    else if (m_uButtonState & UISTATE_HOT)
        color = info->dwHotTextColor;
    RECT rc = rcItem;
    rc.left += info->rcTextPadding.left;
    rc.right -= info->rcTextPadding.right;
    rc.top += info->rcTextPadding.top;
    rc.bottom -= info->rcTextPadding.bottom;
    UINT style = DT_SINGLELINE | info->uTextStyle;
    if (info->bShowHtml)
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, m_sText.c_str(), color, info->nFont, style);
    else
        CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText.c_str(), color, info->nFont, style);
}

}  // namespace vardodebug::menu
