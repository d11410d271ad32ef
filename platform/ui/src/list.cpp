// CListUI with its body and header.
#include <stdlib.h>

#include <algorithm>

#include "ui/list.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

namespace DuiLib {

namespace {
// A null attribute name counts as empty and the match is case sensitive.
bool Is(const char* a, const char* b) {
    return strcmp(a ? a : "", b) == 0;
}

// The void pointer must come from a static_cast to IListItemUI in the row's GetInterface, since it
// is cast straight back to that type here. Null means there is no control or it is not a list row.
IListItemUI* AsItem(CControlUI* c) {
    return c ? static_cast<IListItemUI*>(c->GetInterface("ListItem")) : nullptr;
}
}  // namespace

// The header goes in first and so stands above the body. Add is called with its class name because
// CListUI::Add sorts controls into the header or the body and would not add these two to the list
// itself.
CListUI::CListUI() {
    m_pList = new CListBodyUI(this);
    m_pHeader = new CListHeaderUI;
    m_pList->EnableScrollBar(true);
    CVerticalLayoutUI::Add(m_pHeader);
    CVerticalLayoutUI::Add(m_pList);
}

LPCTSTR CListUI::GetClass() const {
    return "List";
}

// The list has several base types, whose pointers may have different addresses within the object.
// The cast before the conversion to void pointer picks the right one, and the caller must cast
// back to that same type.
void* CListUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "List")) return static_cast<CListUI*>(this);
    if (StrEqNoCase(pstrName, "IList")) return static_cast<IListUI*>(this);
    if (StrEqNoCase(pstrName, "IListOwner")) return static_cast<IListOwnerUI*>(this);
    return CVerticalLayoutUI::GetInterface(pstrName);
}

UINT CListUI::GetControlFlags() const {
    return UIFLAG_TABSTOP;
}

CContainerUI* CListUI::GetList() const {
    return m_pList;
}

// Items of the list are the rows of the body, not the list's two real children. The layout works
// on m_items directly and so still sees the header and the body.
CControlUI* CListUI::GetItemAt(int iIndex) const {
    return m_pList->GetItemAt(iIndex);
}
// Header columns are numbered in the header and everything else in the body, so an index from here
// means nothing without knowing which kind of control was asked about.
int CListUI::GetItemIndex(CControlUI* pControl) const {
    if (pControl && pControl->GetInterface("ListHeaderItem")) return m_pHeader->GetItemIndex(pControl);
    return m_pList->GetItemIndex(pControl);
}
int CListUI::GetCount() const {
    return m_pList->GetCount();
}

// Rows store their own index, so each insertion, move or removal must renumber from the first
// place that changed. Controls that are not rows are skipped but still use up a number.
static void Reindex(CContainerUI* body, int from) {
    for (int i = std::max(0, from); i < body->GetCount(); ++i)
        if (IListItemUI* item = AsItem(body->GetItemAt(i))) item->SetIndex(i);
}

bool CListUI::SetItemIndex(CControlUI* pControl, int iIndex) {
    if (pControl && pControl->GetInterface("ListHeaderItem"))
        return m_pHeader->SetItemIndex(pControl, iIndex);
    int old = m_pList->GetItemIndex(pControl);
    if (old < 0 || !m_pList->SetItemIndex(pControl, iIndex)) return false;
    // A move shifts all rows between the old and the new place, so renumbering starts at the
    // smaller one: moving row 5 to 2 starts at 2.
    Reindex(m_pList, std::min(old, iIndex));
    return true;
}

bool CListUI::Add(CControlUI* pControl) {
    if (!pControl) return false;
    if (pControl->GetInterface("ListHeader")) {
        // A supplied header replaces the present one only while that has no columns. Otherwise it
        // is refused and false tells the caller that the list did not take it.
        if (m_pHeader != pControl && m_pHeader->GetCount() == 0) {
            // The class name is needed again: the list's own Remove would look for the header
            // among the rows.
            CVerticalLayoutUI::Remove(m_pHeader);
            m_pHeader = static_cast<CListHeaderUI*>(pControl);
            return CVerticalLayoutUI::AddAt(m_pHeader, 0);
        }
        return false;
    }
    if (pControl->GetInterface("ListHeaderItem")) return m_pHeader->Add(pControl);
    return AddAt(pControl, m_pList->GetCount());
}

bool CListUI::AddAt(CControlUI* pControl, int iIndex) {
    if (!pControl) return false;
    // Header parts go to the header with their index. A whole header goes through Add, which
    // ignores iIndex because a header has one fixed place.
    if (pControl->GetInterface("ListHeader") || pControl->GetInterface("ListHeaderItem")) {
        if (pControl->GetInterface("ListHeaderItem")) return m_pHeader->AddAt(pControl, iIndex);
        return Add(pControl);
    }
    // The row learns its owner and index before it enters the body, so both are known by the time
    // the body adds it.
    if (IListItemUI* item = AsItem(pControl)) {
        item->SetOwner(this);
        item->SetIndex(iIndex);
    }
    if (!m_pList->AddAt(pControl, iIndex)) return false;
    // A row added at the end moves no others, so filling a list by appending does no renumbering
    // at all.
    if (iIndex < m_pList->GetCount() - 1) Reindex(m_pList, iIndex);
    // Keeps the same row selected when one is inserted at or before it: with row 3 selected, an
    // insertion at 1 makes it 4.
    if (m_iCurSel >= iIndex && m_iCurSel >= 0 && iIndex < m_pList->GetCount() - 1) ++m_iCurSel;
    return true;
}

bool CListUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
    if (pControl && pControl->GetInterface("ListHeaderItem"))
        return m_pHeader->Remove(pControl, bDoNotDestroy);
    // Looked up before the removal, because the renumbering and the selection below depend on the
    // old place.
    int index = m_pList->GetItemIndex(pControl);
    if (index < 0) return false;
    if (!m_pList->Remove(pControl, bDoNotDestroy)) return false;
    Reindex(m_pList, index);
    // Removing the selected row leaves nothing selected and sends no notification here; unlike in
    // the tab layout, no neighbour takes over. A selection further down moves up by one.
    if (m_iCurSel == index)
        m_iCurSel = -1;
    else if (m_iCurSel > index)
        --m_iCurSel;
    return true;
}

bool CListUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
    CControlUI* c = m_pList->GetItemAt(iIndex);
    return c ? Remove(c, bDoNotDestroy) : false;
}

// Clears only the rows. The header and its columns stay, so the list can be filled again at once.
void CListUI::RemoveAll() {
    m_iCurSel = -1;
    m_pList->RemoveAll();
}

bool CListUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
    // Selecting the current row again succeeds but neither scrolls, focuses nor notifies.
    if (iIndex == m_iCurSel) return true;
    int old = m_iCurSel;
    // The old row is released before the new one is checked. A refused request therefore leaves
    // the list without a selection, and a negative index is the way to clear it, although that
    // call returns false.
    if (m_iCurSel >= 0) {
        if (IListItemUI* prev = AsItem(GetItemAt(m_iCurSel))) prev->Select(false, bTriggerEvent);
        m_iCurSel = -1;
    }
    if (iIndex < 0) return false;
    CControlUI* c = GetItemAt(iIndex);
    IListItemUI* item = AsItem(c);
    // Hidden and disabled rows cannot be selected, nor can controls without the row interface.
    if (!c || !item || !c->IsVisible() || !c->IsEnabled()) return false;
    // Set before the row is told, so code that runs inside Select already sees the new selection.
    // If the row refuses, it is taken back below.
    m_iCurSel = iIndex;
    if (!item->Select(true, bTriggerEvent)) {
        m_iCurSel = -1;
        return false;
    }
    EnsureVisible(m_iCurSel);
    if (bTakeFocus) c->SetFocus();
    // Sent last, when the row is selected and scrolled into view. It carries the new index and
    // then the old one, which is -1 if nothing was selected.
    if (m_pManager && bTriggerEvent)
        m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel), old);
    return true;
}

void CListUI::EnsureVisible(int iIndex) {
    if (m_pManager && m_pManager->IsUpdateNeeded()) return;  // positions are not known yet
    m_pList->EnsureChildVisible(GetItemAt(iIndex));
}

// Font, style and padding can change how much room a row needs, so these setters ask for a new
// layout. The colour setters below only repaint.
void CListUI::SetItemFont(int index) {
    m_ListInfo.nFont = index;
    NeedUpdate();
}
void CListUI::SetItemTextStyle(UINT uStyle) {
    m_ListInfo.uTextStyle = uStyle;
    NeedUpdate();
}
void CListUI::SetItemTextPadding(RECT rc) {
    m_ListInfo.rcTextPadding = rc;
    NeedUpdate();
}
void CListUI::SetItemTextColor(DWORD c) {
    m_ListInfo.dwTextColor = c;
    Invalidate();
}
void CListUI::SetItemBkColor(DWORD c) {
    m_ListInfo.dwBkColor = c;
    Invalidate();
}
void CListUI::SetSelectedItemTextColor(DWORD c) {
    m_ListInfo.dwSelectedTextColor = c;
    Invalidate();
}
void CListUI::SetSelectedItemBkColor(DWORD c) {
    m_ListInfo.dwSelectedBkColor = c;
    Invalidate();
}
void CListUI::SetHotItemBkColor(DWORD c) {
    m_ListInfo.dwHotBkColor = c;
    Invalidate();
}
void CListUI::SetItemLineColor(DWORD c) {
    m_ListInfo.dwLineColor = c;
    Invalidate();
}
void CListUI::SetItemShowHtml(bool b) {
    m_ListInfo.bShowHtml = b;
    Invalidate();
}

// The body does the scrolling, so that the header stays in place. The list's scroll methods only
// pass the calls on.
SIZE CListUI::GetScrollPos() const {
    return m_pList->GetScrollPos();
}
SIZE CListUI::GetScrollRange() const {
    return m_pList->GetScrollRange();
}
void CListUI::SetScrollPos(SIZE szPos) {
    m_pList->SetScrollPos(szPos);
}
void CListUI::LineUp() {
    m_pList->LineUp();
}
void CListUI::LineDown() {
    m_pList->LineDown();
}
void CListUI::PageUp() {
    m_pList->PageUp();
}
void CListUI::PageDown() {
    m_pList->PageDown();
}
void CListUI::HomeUp() {
    m_pList->HomeUp();
}
void CListUI::EndDown() {
    m_pList->EndDown();
}

void CListUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // The header must have its place before the column rectangles are read from its items.
    CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
    if (!m_pHeader) return;
    if (!m_pHeader->IsVisible()) {
        // A hidden header still gives the columns their widths: its items are laid out without
        // showing it (showing it for the moment would ask for a new layout every time).
        RECT inner = GetContentRect();
        for (int i = 0; i < m_pHeader->GetCount(); ++i) m_pHeader->GetItemAt(i)->SetInternVisible(true);
        // The height is 0 because only the left and right edges of the columns are wanted.
        m_pHeader->SetPos(RECT{inner.left, 0, inner.right, 0}, false);
        // Puts the items back into the hidden state, so they take part only in this one
        // measurement.
        for (int i = 0; i < m_pHeader->GetCount(); ++i) m_pHeader->GetItemAt(i)->SetInternVisible(false);
    }
    // nColumns and the length of rcColumn are kept equal, and entry i belongs to header item i.
    // Resizing on each layout follows columns that were added or removed.
    m_ListInfo.nColumns = m_pHeader->GetCount();
    m_ListInfo.rcColumn.resize(static_cast<size_t>(m_ListInfo.nColumns));
    for (int i = 0; i < m_ListInfo.nColumns; ++i)
        m_ListInfo.rcColumn[static_cast<size_t>(i)] = m_pHeader->GetItemAt(i)->GetPos();
}

void CListUI::DoEvent(TEventUI& event) {
    // The keys handled here are used up even when nothing can move, so they do not travel on at
    // the first or last row.
    if (event.Type == UIEVENT_KEYDOWN) {
        int count = GetCount();
        switch (event.chKey) {
            case VK_UP:
                if (m_iCurSel > 0) SelectItem(m_iCurSel - 1, true);
                return;
            case VK_DOWN:
                // With nothing selected m_iCurSel is -1, so Down picks row 0.
                if (m_iCurSel + 1 < count) SelectItem(m_iCurSel + 1, true);
                return;
            case VK_PRIOR:
                // Page keys scroll the body and leave the selection where it is, unlike the arrow,
                // Home and End keys.
                PageUp();
                return;
            case VK_NEXT:
                PageDown();
                return;
            case VK_HOME:
                if (count > 0) SelectItem(0, true);
                return;
            case VK_END:
                if (count > 0) SelectItem(count - 1, true);
                return;
            default:
                break;
        }
    }
    // The wheel is sent to the body, which owns the scroll position, even when the event arrives
    // at the list itself.
    if (event.Type == UIEVENT_SCROLLWHEEL) {
        m_pList->DoEvent(event);
        return;
    }
    CVerticalLayoutUI::DoEvent(event);
}

void CListUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const char* v = pstrValue ? pstrValue : "";
    // Only the exact value "hidden" hides the header; any other value, an empty one included,
    // shows it. The item attributes write into m_ListInfo directly.
    if (Is(pstrName, "header"))
        m_pHeader->SetVisible(strcmp(v, "hidden") != 0);
    else if (Is(pstrName, "headerbkimage"))
        m_pHeader->SetBkImage(v);
    else if (Is(pstrName, "vscrollbar"))
        m_pList->EnableScrollBar(ParseBool(v));
    else if (Is(pstrName, "itemfont"))
        m_ListInfo.nFont = atoi(v);
    else if (Is(pstrName, "itemalign")) {
        // The old alignment is cleared first, so a value that names neither center nor right gives
        // left alignment.
        m_ListInfo.uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
        if (strstr(v, "center")) m_ListInfo.uTextStyle |= DT_CENTER;
        if (strstr(v, "right")) m_ListInfo.uTextStyle |= DT_RIGHT;
    } else if (Is(pstrName, "itemendellipsis"))
        m_ListInfo.uTextStyle = ParseBool(v) ? (m_ListInfo.uTextStyle | DT_END_ELLIPSIS)
                                             : (m_ListInfo.uTextStyle & ~DT_END_ELLIPSIS);
    else if (Is(pstrName, "itemtextpadding"))
        m_ListInfo.rcTextPadding = ParseRect(v);
    else if (Is(pstrName, "itemtextcolor"))
        m_ListInfo.dwTextColor = ParseColor(v);
    else if (Is(pstrName, "itembkcolor"))
        m_ListInfo.dwBkColor = ParseColor(v);
    else if (Is(pstrName, "itemselectedtextcolor"))
        m_ListInfo.dwSelectedTextColor = ParseColor(v);
    else if (Is(pstrName, "itemselectedbkcolor"))
        m_ListInfo.dwSelectedBkColor = ParseColor(v);
    else if (Is(pstrName, "itemhottextcolor"))
        m_ListInfo.dwHotTextColor = ParseColor(v);
    else if (Is(pstrName, "itemhotbkcolor"))
        m_ListInfo.dwHotBkColor = ParseColor(v);
    else if (Is(pstrName, "itemdisabledtextcolor"))
        m_ListInfo.dwDisabledTextColor = ParseColor(v);
    else if (Is(pstrName, "itemlinecolor"))
        m_ListInfo.dwLineColor = ParseColor(v);
    else if (Is(pstrName, "itemshowhtml"))
        m_ListInfo.bShowHtml = ParseBool(v);
    else if (Is(pstrName, "multiexpanding"))
        m_ListInfo.bMultiExpandable = ParseBool(v);
    else if (Is(pstrName, "itembkimage") || Is(pstrName, "itemselectedimage") ||
             Is(pstrName, "itemhotimage") || Is(pstrName, "itemdisabledimage") ||
             Is(pstrName, "itemdisabledbkcolor"))
        return;
    else
        CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

// ---- Body ----

CListBodyUI::CListBodyUI(CListUI* pOwner) : m_pOwner(pOwner) {}

LPCTSTR CListBodyUI::GetClass() const {
    return "ListBody";
}

void CListBodyUI::SetScrollPos(SIZE szPos) {
    // Rows keep their layout while scrolling: they only move, which keeps long lists smooth.
    int cy = std::clamp(szPos.cy, 0, std::max(0, static_cast<int>(m_szScrollRange.cy)));
    // A positive dy scrolls down and moves the rows up. With a range of 300 at position 40, a
    // request for 500 is cut to 300, and the rows move by -260.
    int dy = cy - m_szScrollPos.cy;
    if (dy == 0) return;
    // Stored before SetPos, which reads the scroll position to place the rows.
    m_szScrollPos.cy = cy;
    if (m_pManager && m_pManager->IsUpdateNeeded()) {
        SetPos(m_rcItem, false);  // a layout is due anyway
    } else {
        // Hidden rows move too, so the rows stay in order of position (FirstChildBelow).
        for (CControlUI* c : m_items)
            if (!c->IsFloat()) c->Move(0, -dy);
    }
    Invalidate();
}

void CListBodyUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
    // The layout skips hidden rows, which would keep stale places out of order; give each an
    // empty place where it would stand.
    RECT inner = GetContentRect();
    // Starts where the first row would stand, scrolled upwards, and then follows the lower edge of
    // each visible row.
    int top = inner.top - (m_bVScroll ? m_szScrollPos.cy : 0);
    for (CControlUI* c : m_items) {
        if (c->IsFloat()) continue;
        // With visible rows at 0 to 20 and 20 to 40, a hidden row between them gets top and bottom
        // 20. It is placed only when its edges differ, which saves a call for rows already right.
        if (c->IsVisible())
            top = c->GetPos().bottom;
        else if (c->GetPos().top != top || c->GetPos().bottom != top)
            c->SetPos(RECT{inner.left, top, inner.right, top}, false);
    }
}

void CListBodyUI::DoEvent(TEventUI& event) {
    CVerticalLayoutUI::DoEvent(event);
}

// A binary search for the first row whose lower edge lies below y, so painting and hit tests need
// not walk a long list from the top. With rows 20 high from 0, both 40 and 45 give index 2,
// because a lower edge does not belong to its row. If there is none, the result is the number of
// items.
size_t CListBodyUI::FirstChildBelow(int y) const {
    // Rows, hidden ones too, stand in order of position (SetPos and SetScrollPos keep it so).
    auto it = std::partition_point(m_items.begin(), m_items.end(),
                                   [y](CControlUI* c) { return c->GetPos().bottom <= y; });
    size_t i = static_cast<size_t>(it - m_items.begin());
    return i;
}

void CListBodyUI::PaintChildren(HDC hDC, const RECT& rcPaint) {
    for (size_t i = FirstChildBelow(rcPaint.top); i < m_items.size(); ++i) {
        CControlUI* c = m_items[i];
        if (!c->IsVisible() || c->IsFloat()) continue;
        // Ends the loop instead of skipping, since the rows are in order and none after this one
        // can reach into the paint area.
        if (c->GetPos().top >= rcPaint.bottom) break;
        c->DoPaint(hDC, rcPaint);
    }
}

CControlUI* CListBodyUI::FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) {
    // Only hit tests can use the order of positions. Other searches take the usual walk through
    // the children.
    if (!(uFlags & UIFIND_HITTEST)) return CVerticalLayoutUI::FindControl(Proc, pData, uFlags);
    if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    // For a hit test pData must point to a POINT.
    POINT pt = *static_cast<POINT*>(pData);
    if (!PtInRect(&m_rcItem, pt)) return nullptr;
    RECT inner = GetContentRect();
    // A row scrolled partly out of the content area must not answer for points outside it.
    if (PtInRect(&inner, pt)) {
        for (size_t i = FirstChildBelow(pt.y); i < m_items.size(); ++i) {
            CControlUI* c = m_items[i];
            // This row starts below the point, and so do those that follow.
            if (c->GetPos().top > pt.y) break;
            if (CControlUI* r = c->FindControl(Proc, pData, uFlags)) return r;
        }
    }
    // No row took the point, so the body itself is offered to Proc.
    return CControlUI::FindControl(Proc, pData, uFlags);
}

// ---- Header ----

CListHeaderUI::CListHeaderUI() = default;

LPCTSTR CListHeaderUI::GetClass() const {
    return "ListHeader";
}

void* CListHeaderUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "ListHeader")) return this;
    return CHorizontalLayoutUI::GetInterface(pstrName);
}

// The width of 0 makes the vertical layout stretch the header over the list. The height, unless
// fixed, is that of the tallest item but at least the default font size plus 10: 24 for size 14,
// and 22 when no font is known.
SIZE CListHeaderUI::EstimateSize(SIZE szAvailable) {
    SIZE sz{0, m_cxyFixed.cy};
    if (sz.cy == 0) {
        for (CControlUI* c : m_items) sz.cy = std::max(sz.cy, c->EstimateSize(szAvailable).cy);
        const TFontInfo* f = m_pManager ? m_pManager->GetDefaultFontInfo() : nullptr;
        sz.cy = std::max(sz.cy, static_cast<int32_t>((f ? f->iSize : 12) + 10));
    }
    return sz;
}

CListHeaderItemUI::CListHeaderItemUI() {
    m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    m_dwBackColor = 0xFFF0F0F0;
}

LPCTSTR CListHeaderItemUI::GetClass() const {
    return "ListHeaderItem";
}

void* CListHeaderItemUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "ListHeaderItem")) return this;
    return CLabelUI::GetInterface(pstrName);
}

void CListHeaderItemUI::DoEvent(TEventUI& event) {
    // The click is reported on release inside the item, and needs a manager to send it to.
    // Otherwise the event goes on to the label.
    if (event.Type == UIEVENT_BUTTONUP && IsEnabled() && PtInRect(&m_rcItem, event.ptMouse) && m_pManager) {
        m_pManager->SendNotify(this, DUI_MSGTYPE_HEADERCLICK);
        return;
    }
    // The press is used up here and does not reach the label's handler.
    if (event.Type == UIEVENT_BUTTONDOWN) return;
    CLabelUI::DoEvent(event);
}

SIZE CListHeaderItemUI::EstimateSize(SIZE /*szAvailable*/) {
    // Only the height gets a default. A width of 0 passes through, and the header's horizontal
    // layout then gives the column a share of the leftover width.
    if (m_cxyFixed.cy == 0) {
        const TFontInfo* f = m_pManager ? m_pManager->GetDefaultFontInfo() : nullptr;
        return SIZE{m_cxyFixed.cx, (f ? f->iSize : 12) + 10};
    }
    return m_cxyFixed;
}

void CListHeaderItemUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // "normalimage" becomes the background picture, because a header item has no pictures per
    // state; the other picture names are accepted without effect.
    if (Is(pstrName, "sepwidth"))
        SetSepWidth(atoi(pstrValue ? pstrValue : "0"));
    else if (Is(pstrName, "dragable"))
        SetDragable(ParseBool(pstrValue));
    else if (Is(pstrName, "normalimage"))
        SetBkImage(pstrValue);
    else if (Is(pstrName, "hotimage") || Is(pstrName, "pushedimage") || Is(pstrName, "focusedimage") ||
             Is(pstrName, "sepimage"))
        return;
    else
        CLabelUI::SetAttribute(pstrName, pstrValue);
}

void CListHeaderItemUI::PaintText(HDC hDC) {
    // The label returns early for empty text, so the separator is drawn out here and shows on
    // columns without a caption too.
    CLabelUI::PaintText(hDC);
    // A header laid out with height 0 gets no separator. Otherwise the line lies inside the right
    // edge and stops 2 pixels short of the top and bottom.
    if (m_iSepWidth > 0 && m_rcItem.bottom > m_rcItem.top) {
        RECT sep{m_rcItem.right - m_iSepWidth, m_rcItem.top + 2, m_rcItem.right, m_rcItem.bottom - 2};
        CRenderEngine::DrawColor(hDC, sep, 0xFFC8C8C8);
    }
}

}  // namespace DuiLib
