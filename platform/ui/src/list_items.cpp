// The elements of lists: label, per-column text and container elements.
#include <stdlib.h>

#include <algorithm>

#include "ui/list.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

namespace DuiLib {

namespace {

// Background of an element by its state, then the row line.
void PaintItemBk(HDC hDC, IListOwnerUI* owner, const RECT& rcItem, bool enabled, bool selected, UINT state,
                 DWORD ownBk) {
    if (!owner) {
        if (ownBk) CRenderEngine::DrawColor(hDC, rcItem, ownBk);
        return;
    }
    TListInfoUI* info = owner->GetListInfo();
    DWORD color = ownBk ? ownBk : info->dwBkColor;
    if (!enabled && info->dwDisabledBkColor)
        color = info->dwDisabledBkColor;
    else if (selected && info->dwSelectedBkColor)
        color = info->dwSelectedBkColor;
    else if ((state & UISTATE_HOT) && info->dwHotBkColor)
        color = info->dwHotBkColor;
    if (color) CRenderEngine::DrawColor(hDC, rcItem, color);
    if (info->dwLineColor)
        CRenderEngine::DrawColor(hDC, RECT{rcItem.left, rcItem.bottom - 1, rcItem.right, rcItem.bottom},
                                 info->dwLineColor);
}

DWORD ItemTextColor(TListInfoUI* info, bool enabled, bool selected, UINT state) {
    if (!enabled) return info->dwDisabledTextColor;
    if (selected) return info->dwSelectedTextColor;
    if (state & UISTATE_HOT) return info->dwHotTextColor;
    return info->dwTextColor;
}

void DrawCellText(HDC hDC, CPaintManagerUI* pm, TListInfoUI* info, RECT rc, const char* text, DWORD color) {
    if (!text || !*text) return;
    rc.left += info->rcTextPadding.left;
    rc.right -= info->rcTextPadding.right;
    rc.top += info->rcTextPadding.top;
    rc.bottom -= info->rcTextPadding.bottom;
    if (info->bShowHtml)
        CRenderEngine::DrawHtmlText(hDC, pm, rc, text, color, info->nFont, DT_SINGLELINE | info->uTextStyle);
    else
        CRenderEngine::DrawText(hDC, pm, rc, text, color, info->nFont, DT_SINGLELINE | info->uTextStyle);
}

// Shared reactions of elements to input: a press sends "itemclick" and selects, a double click
// or Enter activates.
template <class Element>
bool HandleElementEvent(Element* self, TEventUI& event, CPaintManagerUI* pm, UINT& state,
                        IListOwnerUI* owner) {
    switch (event.Type) {
        case UIEVENT_DBLCLICK:
            if (self->IsEnabled()) {
                self->Activate();
                self->Invalidate();
            }
            return true;
        case UIEVENT_KEYDOWN:
            if (self->IsEnabled() && event.chKey == VK_RETURN) {
                self->Activate();
                self->Invalidate();
                return true;
            }
            if (owner) {
                owner->DoEvent(event);
                return true;
            }
            return false;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_RBUTTONDOWN:
            if (self->IsEnabled()) {
                if (pm) pm->SendNotify(self, DUI_MSGTYPE_ITEMCLICK);
                self->Select(true, true);
                self->Invalidate();
            }
            return true;
        case UIEVENT_BUTTONUP:
            return true;
        case UIEVENT_MOUSEENTER:
            if (self->IsEnabled()) {
                state |= UISTATE_HOT;
                self->Invalidate();
            }
            return true;
        case UIEVENT_MOUSELEAVE:
            if (state & UISTATE_HOT) {
                state &= ~UISTATE_HOT;
                self->Invalidate();
            }
            return true;
        default:
            return false;
    }
}

// Selection change shared by both element kinds; the owner keeps a single selected index.
bool ApplySelection(CControlUI* self, bool& selected, IListOwnerUI* owner, int index, bool bSelect,
                    bool bTriggerEvent) {
    if (!self->IsEnabled()) return false;
    if (bSelect == selected) return true;
    selected = bSelect;
    if (bSelect && owner) owner->SelectItem(index, false, bTriggerEvent);
    self->Invalidate();
    return true;
}

// A hidden element cannot stay selected.
void DropHiddenSelection(const CControlUI* self, bool& selected, IListOwnerUI* owner) {
    if (!self->IsVisible() && selected) {
        selected = false;
        if (owner) owner->SelectItem(-1);
    }
}

// Mouse input on an element that ignores the mouse goes to its list; returns false when the
// caller's base class should handle the event.
template <class Element>
bool RouteElementEvent(Element* self, TEventUI& event, CPaintManagerUI* pm, UINT& state,
                       IListOwnerUI* owner) {
    if (!self->IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (!owner) return false;
        owner->DoEvent(event);
        return true;
    }
    return HandleElementEvent(self, event, pm, state, owner);
}

IListOwnerUI* OwnerOf(CControlUI* pOwner) {
    return pOwner ? static_cast<IListOwnerUI*>(pOwner->GetInterface("IListOwner")) : nullptr;
}

}  // namespace

// ---- CListElementUI ----

CListElementUI::CListElementUI() = default;

LPCTSTR CListElementUI::GetClass() const {
    return "ListElement";
}

void* CListElementUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "ListItem")) return static_cast<IListItemUI*>(this);
    if (StrEqNoCase(pstrName, "ListElement")) return static_cast<CListElementUI*>(this);
    return CControlUI::GetInterface(pstrName);
}

UINT CListElementUI::GetControlFlags() const {
    return UIFLAG_WANTRETURN;
}

void CListElementUI::SetOwner(CControlUI* pOwner) {
    m_pOwner = OwnerOf(pOwner);
}

bool CListElementUI::Select(bool bSelect, bool bTriggerEvent) {
    return ApplySelection(this, m_bSelected, m_pOwner, m_iIndex, bSelect, bTriggerEvent);
}

bool CListElementUI::Activate() {
    if (!CControlUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMACTIVATE);
    return true;
}

void CListElementUI::SetVisible(bool bVisible) {
    CControlUI::SetVisible(bVisible);
    DropHiddenSelection(this, m_bSelected, m_pOwner);
}

void CListElementUI::SetEnabled(bool bEnable) {
    CControlUI::SetEnabled(bEnable);
    if (!bEnable) m_uButtonState = 0;
}

void CListElementUI::DoEvent(TEventUI& event) {
    if (RouteElementEvent(this, event, m_pManager, m_uButtonState, m_pOwner)) return;
    CControlUI::DoEvent(event);
}

void CListElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (strcmp(pstrName ? pstrName : "", "selected") == 0)
        Select(ParseBool(pstrValue), false);
    else
        CControlUI::SetAttribute(pstrName, pstrValue);
}

void CListElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
    PaintItemBk(hDC, m_pOwner, rcItem, IsEnabled(), m_bSelected, m_uButtonState, m_dwBackColor);
}

// ---- CListLabelElementUI ----

LPCTSTR CListLabelElementUI::GetClass() const {
    return "ListLabelElement";
}

void* CListLabelElementUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "ListLabelElement")) return static_cast<CListLabelElementUI*>(this);
    return CListElementUI::GetInterface(pstrName);
}

SIZE CListLabelElementUI::EstimateSize(SIZE /*szAvailable*/) {
    if (m_cxyFixed.cy > 0) return m_cxyFixed;
    const TFontInfo* f = m_pManager ? m_pManager->GetDefaultFontInfo() : nullptr;
    int cy = (f ? f->iSize : 12) + 8;
    if (m_pOwner) {
        TListInfoUI* info = m_pOwner->GetListInfo();
        cy += info->rcTextPadding.top + info->rcTextPadding.bottom;
    }
    return SIZE{m_cxyFixed.cx, cy};
}

void CListLabelElementUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    if (!IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return;
    DrawItemBk(hDC, m_rcItem);
    DrawItemText(hDC, m_rcItem);
    PaintBorder(hDC);
}

void CListLabelElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
    if (m_sText.empty() || !m_pOwner) return;
    TListInfoUI* info = m_pOwner->GetListInfo();
    DrawCellText(hDC, m_pManager, info, rcItem, m_sText.c_str(),
                 ItemTextColor(info, IsEnabled(), m_bSelected, m_uButtonState));
}

// ---- CListTextElementUI ----

LPCTSTR CListTextElementUI::GetClass() const {
    return "ListTextElement";
}

void* CListTextElementUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "ListTextElement")) return static_cast<CListTextElementUI*>(this);
    return CListLabelElementUI::GetInterface(pstrName);
}

LPCTSTR CListTextElementUI::GetText(int iIndex) const {
    if (iIndex < 0 || iIndex >= static_cast<int>(m_offsets.size())) return "";
    return m_cells.c_str() + m_offsets[static_cast<size_t>(iIndex)];
}

void CListTextElementUI::SetText(int iIndex, LPCTSTR pstrText) {
    if (iIndex < 0) return;
    const char* text = pstrText ? pstrText : "";
    size_t index = static_cast<size_t>(iIndex);
    if (index == m_offsets.size()) {
        // The common case, filling a row left to right.
        m_offsets.push_back(static_cast<uint32_t>(m_cells.size()));
        m_cells.append(text);
        m_cells.push_back('\0');
    } else {
        std::vector<std::string> cells;
        size_t count = std::max(index + 1, m_offsets.size());
        cells.reserve(count);
        for (size_t i = 0; i < count; ++i)
            cells.emplace_back(i < m_offsets.size() ? GetText(static_cast<int>(i)) : "");
        cells[index] = text;
        m_cells.clear();
        m_offsets.clear();
        for (auto& c : cells) {
            m_offsets.push_back(static_cast<uint32_t>(m_cells.size()));
            m_cells.append(c);
            m_cells.push_back('\0');
        }
    }
    Invalidate();
}

void CListTextElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
    if (!m_pOwner) return;
    TListInfoUI* info = m_pOwner->GetListInfo();
    DWORD color = ItemTextColor(info, IsEnabled(), m_bSelected, m_uButtonState);
    if (info->nColumns <= 0) {
        DrawCellText(hDC, m_pManager, info, rcItem, GetText(0), color);
        return;
    }
    for (int i = 0; i < info->nColumns && i < static_cast<int>(m_offsets.size()); ++i) {
        const RECT& col = info->rcColumn[static_cast<size_t>(i)];
        DrawCellText(hDC, m_pManager, info, RECT{col.left, rcItem.top, col.right, rcItem.bottom}, GetText(i),
                     color);
    }
}

// ---- CListContainerElementUI ----

CListContainerElementUI::CListContainerElementUI() = default;

LPCTSTR CListContainerElementUI::GetClass() const {
    return "ListContainerElement";
}

void* CListContainerElementUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "ListItem")) return static_cast<IListItemUI*>(this);
    if (StrEqNoCase(pstrName, "ListContainerElement")) return static_cast<CListContainerElementUI*>(this);
    return CHorizontalLayoutUI::GetInterface(pstrName);
}

UINT CListContainerElementUI::GetControlFlags() const {
    return UIFLAG_WANTRETURN;
}

void CListContainerElementUI::SetOwner(CControlUI* pOwner) {
    m_pOwner = OwnerOf(pOwner);
}

bool CListContainerElementUI::Select(bool bSelect, bool bTriggerEvent) {
    return ApplySelection(this, m_bSelected, m_pOwner, m_iIndex, bSelect, bTriggerEvent);
}

bool CListContainerElementUI::Activate() {
    if (!CContainerUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMACTIVATE);
    return true;
}

void CListContainerElementUI::SetVisible(bool bVisible) {
    CContainerUI::SetVisible(bVisible);
    DropHiddenSelection(this, m_bSelected, m_pOwner);
}

void CListContainerElementUI::SetEnabled(bool bEnable) {
    CContainerUI::SetEnabled(bEnable);
    if (!bEnable) m_uButtonState = 0;
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
    if (RouteElementEvent(this, event, m_pManager, m_uButtonState, m_pOwner)) return;
    CContainerUI::DoEvent(event);
}

void CListContainerElementUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    RECT tmp;
    if (!IntersectRect(&tmp, &rcPaint, &m_rcItem)) return;
    DrawItemBk(hDC, m_rcItem);
    DrawItemText(hDC, m_rcItem);
    CContainerUI::DoPaint(hDC, rcPaint);
}

void CListContainerElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
    if (m_sText.empty() || !m_pOwner) return;
    TListInfoUI* info = m_pOwner->GetListInfo();
    DrawCellText(hDC, m_pManager, info, rcItem, m_sText.c_str(),
                 ItemTextColor(info, IsEnabled(), m_bSelected, m_uButtonState));
}

void CListContainerElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (strcmp(pstrName ? pstrName : "", "selected") == 0)
        Select(ParseBool(pstrValue), false);
    else
        CHorizontalLayoutUI::SetAttribute(pstrName, pstrValue);
}

void CListContainerElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
    PaintItemBk(hDC, m_pOwner, rcItem, IsEnabled(), m_bSelected, m_uButtonState, 0);
}

}  // namespace DuiLib
