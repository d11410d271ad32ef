// CContainerUI: children, scrolling, hit testing and painting of containers.
#include <stdlib.h>

#include <algorithm>

#include "ui/containers.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

namespace DuiLib {

// Holds an ordered list of child controls and passes visibility, manager, movement, painting and
// searches down to them. The order in m_items is also the stacking order: later children are
// painted over earlier ones and are hit first in a top-first search. Scrolling is vertical and
// rests on m_szScrollRange and m_szScrollPos; ProcessScrollBar derives the range from the height a
// layout needs, and the scroll commands all end in SetScrollPos, which clamps and lays out again.
// GetContentRect is the shared measure for layout, clipping, paging and hit testing, so a change
// there affects all of them.
CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
    m_bDelayedDestroy = false;
    std::vector<CControlUI*> items;
    // The list is emptied before the children are deleted, so code reached from a child's
    // destructor finds no half-destroyed siblings here. Without m_bAutoDestroy the children belong
    // to someone else and are left alone.
    items.swap(m_items);
    if (m_bAutoDestroy)
        for (CControlUI* c : items) delete c;
}

LPCTSTR CContainerUI::GetClass() const {
    return "Container";
}

void* CContainerUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "IContainer")) return static_cast<IContainerUI*>(this);
    if (StrEqNoCase(pstrName, "Container")) return static_cast<CContainerUI*>(this);
    return CControlUI::GetInterface(pstrName);
}

// Any index outside the list, including -1 for "no selection", gives nullptr, so callers can pass
// an unchecked index.
CControlUI* CContainerUI::GetItemAt(int iIndex) const {
    if (iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return nullptr;
    return m_items[static_cast<size_t>(iIndex)];
}

int CContainerUI::GetItemIndex(CControlUI* pControl) const {
    auto it = std::find(m_items.begin(), m_items.end(), pControl);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

// iIndex is the final position, counted after the control has been taken out. Moving A to 2 in A,
// B, C, D first leaves B, C, D and then gives B, C, A, D.
bool CContainerUI::SetItemIndex(CControlUI* pControl, int iIndex) {
    int from = CContainerUI::GetItemIndex(pControl);
    if (from < 0 || iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return false;
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + iIndex, pControl);
    NeedUpdate();
    return true;
}

// Qualified calls: subclasses that route Add elsewhere (lists, combos) use these for their own parts.
bool CContainerUI::Add(CControlUI* pControl) {
    return CContainerUI::AddAt(pControl, static_cast<int>(m_items.size()));
}

bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
    if (!pControl || pControl == this) return false;
    // An index equal to the number of children is allowed and appends.
    if (iIndex < 0 || iIndex > static_cast<int>(m_items.size())) return false;
    m_items.insert(m_items.begin() + iIndex, pControl);
    // With a manager the new subtree is initialised at once. Without one only the parent is
    // recorded, and SetManager hands the manager down later.
    if (m_pManager)
        m_pManager->InitControls(pControl, this);
    else
        pControl->SetManager(nullptr, this, false);
    pControl->SetInternVisible(IsVisible());
    if (IsVisible()) NeedUpdate();
    return true;
}

// Decides the fate of a child already taken out of the list. With bDoNotDestroy, or without
// m_bAutoDestroy, the caller keeps the control. Deletion can be put off while the manager is
// dispatching, because the control may be the very one whose event is being handled.
void CContainerUI::ReleaseChild(CControlUI* pControl, bool bDoNotDestroy) {
    if (bDoNotDestroy || !m_bAutoDestroy) return;
    if (m_bDelayedDestroy && m_pManager && m_pManager->IsDispatching())
        m_pManager->AddDelayedCleanup(pControl);
    else
        delete pControl;
}

bool CContainerUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
    auto it = std::find(m_items.begin(), m_items.end(), pControl);
    if (it == m_items.end()) return false;
    // Taken out of the list before release, so the list never holds a pointer to a deleted child.
    m_items.erase(it);
    NeedUpdate();
    ReleaseChild(pControl, bDoNotDestroy);
    return true;
}

bool CContainerUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
    CControlUI* c = CContainerUI::GetItemAt(iIndex);
    return c ? CContainerUI::Remove(c, bDoNotDestroy) : false;
}

void CContainerUI::RemoveAll() {
    // Works on a swapped-out copy, so anything that looks at the container during release sees it
    // empty. The scroll position is reset because there is nothing left to scroll.
    std::vector<CControlUI*> items;
    items.swap(m_items);
    for (CControlUI* c : items) ReleaseChild(c, false);
    m_szScrollPos = SIZE{0, 0};
    NeedUpdate();
}

void CContainerUI::SetInset(RECT rcInset) {
    m_rcInset = rcInset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int iPadding) {
    m_iChildPadding = iPadding;
    NeedUpdate();
}

void CContainerUI::SetVisible(bool bVisible) {
    if (m_bVisible == bVisible) return;
    CControlUI::SetVisible(bVisible);
    for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool bVisible) {
    CControlUI::SetInternVisible(bVisible);
    // The children get this container's resulting IsVisible(), not the raw argument.
    for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetMouseEnabled(bool bEnable) {
    CControlUI::SetMouseEnabled(bEnable);
}

void CContainerUI::SetEnabled(bool bEnable) {
    CControlUI::SetEnabled(bEnable);
}

static CControlUI* FindByNameProc(CControlUI* pThis, void* pData) {
    const char* name = static_cast<const char*>(pData);
    const CDuiString& own = pThis->GetName();
    // Controls without a name never match; the others are compared without regard to case.
    return (!own.empty() && StrEqNoCase(own.c_str(), name)) ? pThis : nullptr;
}

// Searches the children and what lies beneath them, not the container itself, and answers the
// first match in child order. A null or empty name finds nothing.
CControlUI* CContainerUI::FindSubControl(LPCTSTR pstrSubControlName) {
    if (!pstrSubControlName || !*pstrSubControlName) return nullptr;
    for (CControlUI* c : m_items) {
        CControlUI* found = c->FindControl(FindByNameProc, const_cast<char*>(pstrSubControlName), UIFIND_ALL);
        if (found) return found;
    }
    return nullptr;
}

void CContainerUI::EnableScrollBar(bool bEnableVertical, bool /*bEnableHorizontal*/) {
    m_bVScroll = bEnableVertical;
    NeedUpdate();
}

// Only cy is used, clamped between 0 and the range, so callers may pass positions beyond either
// end. An unchanged position returns early and spares the layout.
void CContainerUI::SetScrollPos(SIZE szPos) {
    int cy = std::clamp(szPos.cy, 0, std::max(0, m_szScrollRange.cy));
    if (cy == m_szScrollPos.cy) return;
    m_szScrollPos.cy = cy;
    // Setting the same rectangle again reruns the layout, which lets it place the children for the
    // new position.
    SetPos(m_rcItem, true);
    Invalidate();
}

// One line is the default font size plus 8, or 20 when there is no manager or font.
static int LineStep(CPaintManagerUI* pm) {
    const TFontInfo* f = pm ? pm->GetDefaultFontInfo() : nullptr;
    return (f ? f->iSize : 12) + 8;
}

void CContainerUI::LineUp() {
    SetScrollPos(SIZE{0, m_szScrollPos.cy - LineStep(m_pManager)});
}
void CContainerUI::LineDown() {
    SetScrollPos(SIZE{0, m_szScrollPos.cy + LineStep(m_pManager)});
}
void CContainerUI::PageUp() {
    RECT rc = GetContentRect();
    SetScrollPos(SIZE{0, m_szScrollPos.cy - (rc.bottom - rc.top)});
}
void CContainerUI::PageDown() {
    RECT rc = GetContentRect();
    SetScrollPos(SIZE{0, m_szScrollPos.cy + (rc.bottom - rc.top)});
}
void CContainerUI::HomeUp() {
    SetScrollPos(SIZE{0, 0});
}
void CContainerUI::EndDown() {
    SetScrollPos(SIZE{0, m_szScrollRange.cy});
}

// Scrolls by the smallest distance that brings the child in. Child positions already include the
// current scrolling, so the difference is added to it: with a view from 0 to 100 and a child from
// 120 to 140, dy is 40. If the child starts above the view, its top edge is aligned instead.
void CContainerUI::EnsureChildVisible(CControlUI* pControl) {
    if (!pControl || !m_bVScroll) return;
    RECT view = GetContentRect();
    RECT item = pControl->GetPos();
    int dy = 0;
    if (item.top < view.top)
        dy = item.top - view.top;
    else if (item.bottom > view.bottom)
        dy = item.bottom - view.bottom;
    if (dy) SetScrollPos(SIZE{0, m_szScrollPos.cy + dy});
}

RECT CContainerUI::GetContentRect() const {
    RECT rc = m_rcItem;
    rc.left += m_rcInset.left;
    rc.top += m_rcInset.top;
    rc.right -= m_rcInset.right;
    rc.bottom -= m_rcInset.bottom;
    // The bar takes its strip from the content only while there is something to scroll, so the
    // content width depends on the last computed range.
    if (m_bVScroll && m_szScrollRange.cy > 0) rc.right -= m_nScrollBarWidth;
    // Insets larger than the control give an empty rectangle rather than an inverted one.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

void CContainerUI::SetFloatPos(int iIndex) {
    CControlUI* c = GetItemAt(iIndex);
    if (!c) return;
    SIZE xy = c->GetFixedXY();
    int w = c->GetFixedWidth(), h = c->GetFixedHeight();
    // Floating children are placed relative to the container's outer corner, so neither the inset
    // nor the scroll position moves them.
    RECT rc{m_rcItem.left + xy.cx, m_rcItem.top + xy.cy, m_rcItem.left + xy.cx + w, m_rcItem.top + xy.cy + h};
    c->SetPos(rc, false);
}

void CContainerUI::ProcessScrollBar(RECT rc, int /*cxRequired*/, int cyRequired) {
    if (!m_bVScroll) {
        m_szScrollRange = SIZE{0, 0};
        m_szScrollPos = SIZE{0, 0};
        return;
    }
    // The range is the part that does not fit: 500 needed in a height of 300 gives 200. The
    // position is clamped again because content may have shrunk; a position of 250 would become
    // 200 here.
    m_szScrollRange.cy = std::max(0, cyRequired - (rc.bottom - rc.top));
    m_szScrollPos.cy = std::clamp(m_szScrollPos.cy, 0, m_szScrollRange.cy);
}

void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // The base call comes first because GetContentRect works from m_rcItem.
    CControlUI::SetPos(rc, bNeedInvalidate);
    if (m_items.empty()) return;
    RECT inner = GetContentRect();
    SIZE avail{inner.right - inner.left, inner.bottom - inner.top};
    for (size_t i = 0; i < m_items.size(); ++i) {
        CControlUI* c = m_items[i];
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            SetFloatPos(static_cast<int>(i));
            continue;
        }
        RECT pad = c->GetPadding();
        SIZE sz = c->EstimateSize(avail);
        // Every child that is not floating gets the same content area, so children overlap instead
        // of stacking. An estimate of 0 means fill: with 200 available and 10 of padding on each
        // side the width is 180. Other estimates are held between the child's minimum and maximum.
        // Height works the same way.
        int w =
            sz.cx ? std::clamp(sz.cx, c->GetMinWidth(), c->GetMaxWidth()) : avail.cx - pad.left - pad.right;
        int h =
            sz.cy ? std::clamp(sz.cy, c->GetMinHeight(), c->GetMaxHeight()) : avail.cy - pad.top - pad.bottom;
        RECT rcChild{inner.left + pad.left, inner.top + pad.top, inner.left + pad.left + w,
                     inner.top + pad.top + h};
        c->SetPos(rcChild, false);
    }
}

// Shifts the whole subtree by an offset without a new layout.
void CContainerUI::Move(int dx, int dy) {
    CControlUI::Move(dx, dy);
    for (CControlUI* c : m_items) c->Move(dx, dy);
}

void CContainerUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_SCROLLWHEEL && m_bVScroll && m_szScrollRange.cy > 0) {
        int delta = static_cast<int>(static_cast<intptr_t>(event.wParam));
        // Three lines for each full 120 of wheel delta: 240 gives two notches and six lines, and a
        // small delta such as 60 still counts as one notch.
        int notches = std::max(1, std::abs(delta) / 120);
        for (int i = 0; i < notches * 3; ++i) delta > 0 ? LineUp() : LineDown();
        return;
    }
    CControlUI::DoEvent(event);
}

void CContainerUI::PaintChildren(HDC hDC, const RECT& rcPaint) {
    for (CControlUI* c : m_items) {
        // Floating children are left to DoPaint, which draws them after this pass and outside the
        // content clip.
        if (!c->IsVisible() || c->IsFloat()) continue;
        RECT pos = c->GetPos(), tmp;
        if (!IntersectRect(&tmp, &rcPaint, &pos)) continue;
        c->DoPaint(hDC, rcPaint);
    }
}

void CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    RECT rcTemp;
    if (!IntersectRect(&rcTemp, &rcPaint, &m_rcItem)) return;
    CRenderClip clip(hDC, rcTemp);
    // The painting order builds the layers: own background, ordinary children clipped to the
    // content area, floating children clipped only to the container, and the scroll bar on top.
    CControlUI::DoPaint(hDC, rcPaint);
    if (m_items.empty()) return;
    RECT inner = GetContentRect(), rcChildren;
    if (IntersectRect(&rcChildren, &rcTemp, &inner)) {
        CRenderClip childClip(hDC, rcChildren);
        PaintChildren(hDC, rcChildren);
    }
    for (CControlUI* c : m_items) {
        if (!c->IsVisible() || !c->IsFloat()) continue;
        RECT pos = c->GetPos(), tmp;
        if (IntersectRect(&tmp, &rcTemp, &pos)) c->DoPaint(hDC, rcTemp);
    }
    PaintScrollBar(hDC);
}

void CContainerUI::PaintScrollBar(HDC hDC) {
    if (!m_bVScroll || m_szScrollRange.cy <= 0) return;
    RECT inner = GetContentRect();
    int viewH = inner.bottom - inner.top;
    int total = viewH + m_szScrollRange.cy;
    // Lies just right of the content, in the strip that GetContentRect has left free.
    RECT track{inner.right, inner.top, inner.right + m_nScrollBarWidth, inner.bottom};
    CRenderEngine::DrawColor(hDC, track, 0xFFEFEFEF);
    // The thumb is to the track as the view is to the whole content. With a view of 300 and a
    // range of 200 it is 300 * 300 / 500 = 180 high; the remaining 120 are its travel, so position
    // 100 puts it 60 down. The products are computed in 64 bits to avoid overflow, and 16 is the
    // smallest height.
    int thumbH = std::max(16, static_cast<int>(static_cast<int64_t>(viewH) * viewH / std::max(1, total)));
    int thumbTop = inner.top + static_cast<int>(static_cast<int64_t>(viewH - thumbH) * m_szScrollPos.cy /
                                                std::max(1, m_szScrollRange.cy));
    RECT thumb{track.left + 1, thumbTop, track.right - 1, thumbTop + thumbH};
    CRenderEngine::DrawColor(hDC, thumb, 0xFFB0B0B0);
}

void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const char* name = pstrName ? pstrName : "";
    if (strcmp(name, "inset") == 0)
        SetInset(ParseRect(pstrValue));
    else if (strcmp(name, "childpadding") == 0)
        SetChildPadding(atoi(pstrValue ? pstrValue : "0"));
    else if (strcmp(name, "mousechild") == 0)
        SetMouseChildEnabled(ParseBool(pstrValue));
    else if (strcmp(name, "vscrollbar") == 0)
        EnableScrollBar(ParseBool(pstrValue));
    else if (strcmp(name, "hscrollbar") == 0 || strcmp(name, "scrollstepsize") == 0 ||
             strcmp(name, "childalign") == 0 || strcmp(name, "childvalign") == 0)
        return;
    else
        CControlUI::SetAttribute(pstrName, pstrValue);
}

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    // Each child gets this container as its parent, and nested containers repeat the call, so the
    // whole subtree ends up with the same manager.
    for (CControlUI* c : m_items) c->SetManager(pManager, this, bInit);
    CControlUI::SetManager(pManager, pParent, bInit);
}

// A hidden or disabled container cuts off its whole subtree when the matching flag is set.
// UIFIND_ME_FIRST tries the container before its children; otherwise it comes last, as the
// fallback when no child matches.
CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) {
    if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
    if (uFlags & UIFIND_HITTEST) {
        if (!PtInRect(&m_rcItem, *static_cast<POINT*>(pData))) return nullptr;
        // Children that do not take the mouse leave the hit to the container itself.
        if (!m_bMouseChildEnabled) return CControlUI::FindControl(Proc, pData, uFlags);
    }
    if (uFlags & UIFIND_ME_FIRST) {
        CControlUI* r = CControlUI::FindControl(Proc, pData, uFlags);
        if (r) return r;
    }
    if (uFlags & UIFIND_TOP_FIRST) {
        // Runs from the last child to the first, because later children are painted over earlier
        // ones.
        for (size_t i = m_items.size(); i-- > 0;) {
            CControlUI* r = m_items[i]->FindControl(Proc, pData, uFlags);
            if (r) {
                // An ordinary child may extend past the content area, where painting clips it. A
                // hit on that unseen part is dropped and the search goes on with the next child.
                if ((uFlags & UIFIND_HITTEST) && !r->IsFloat()) {
                    RECT inner = GetContentRect();
                    if (!PtInRect(&inner, *static_cast<POINT*>(pData))) continue;
                }
                return r;
            }
        }
    } else {
        for (CControlUI* c : m_items) {
            CControlUI* r = c->FindControl(Proc, pData, uFlags);
            if (r) return r;
        }
    }
    // The container has already been tried above, so it is not asked a second time.
    if (uFlags & UIFIND_ME_FIRST) return nullptr;
    return CControlUI::FindControl(Proc, pData, uFlags);
}

}  // namespace DuiLib
