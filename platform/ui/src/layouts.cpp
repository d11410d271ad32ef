// Vertical, horizontal and tab layouts.
#include <stdlib.h>

#include <algorithm>

#include "ui/containers.h"
#include "ui/paint_manager.h"

namespace DuiLib {

namespace {

// Lays out the children along one axis and answers the length they need. `vertical` picks the
// axis; the cross axis fills the available room unless a child has a fixed size there.
int LayoutStack(std::vector<CControlUI*>& items, RECT rc, int scroll, int childPadding, bool vertical,
                const std::function<void(size_t)>& floatPos) {
    // From here on "main" is the stacking axis and "cross" the other one, so the same arithmetic
    // serves columns and rows.
    const int availMain = vertical ? rc.bottom - rc.top : rc.right - rc.left;
    const int availCross = vertical ? rc.right - rc.left : rc.bottom - rc.top;
    SIZE avail{rc.right - rc.left, rc.bottom - rc.top};
    auto mainOf = [&](SIZE s) { return vertical ? s.cy : s.cx; };
    auto minMain = [&](CControlUI* c) { return vertical ? c->GetMinHeight() : c->GetMinWidth(); };
    auto maxMain = [&](CControlUI* c) { return vertical ? c->GetMaxHeight() : c->GetMaxWidth(); };

    // The first pass only measures. The leftover room can be shared out only when the total of all
    // fixed sizes and the number of adjustable children are known.
    int adjustables = 0, fixedTotal = 0, counted = 0;
    for (CControlUI* c : items) {
        // The second pass must leave out the same children. If the two passes disagreed, the
        // shares and the place of the remainder would no longer fit the adjustable count.
        if (!c->IsVisible() || c->IsFloat()) continue;
        SIZE sz = c->EstimateSize(avail);
        int m = mainOf(sz);
        // A main size of 0 marks a child that takes a share of the leftover room. Its padding
        // still counts as fixed below.
        if (m == 0)
            ++adjustables;
        else
            fixedTotal += std::clamp(m, minMain(c), std::max(minMain(c), maxMain(c)));
        RECT pad = c->GetPadding();
        fixedTotal += vertical ? pad.top + pad.bottom : pad.left + pad.right;
        ++counted;
    }
    // Gaps lie only between children, so three children have two.
    if (counted > 1) fixedTotal += (counted - 1) * childPadding;
    int expand = 0, remain = 0;
    // With 101 available, 40 fixed and 3 adjustable children, expand is 20 and remain is 1.
    // Without leftover room both stay 0, and adjustable children shrink to their minimum.
    if (adjustables > 0 && availMain > fixedTotal) {
        expand = (availMain - fixedTotal) / adjustables;
        remain = (availMain - fixedTotal) % adjustables;
    }

    // Scrolling moves the starting point up or left. The result is the distance from that start,
    // so the reported length does not depend on the scroll position.
    int pos = (vertical ? rc.top : rc.left) - scroll;
    const int start = pos;
    int seenAdjustable = 0;
    bool placedAny = false;
    for (size_t i = 0; i < items.size(); ++i) {
        CControlUI* c = items[i];
        if (!c->IsVisible()) continue;
        // Floating children are placed by the callback and do not advance pos.
        if (c->IsFloat()) {
            floatPos(i);
            continue;
        }
        RECT pad = c->GetPadding();
        SIZE sz = c->EstimateSize(avail);
        int m = mainOf(sz);
        if (m == 0) {
            ++seenAdjustable;
            // The last adjustable child also takes the division remainder, so the shares fill the
            // room to the pixel: 20, 20 and 21 in the example above.
            m = expand + (seenAdjustable == adjustables ? remain : 0);
        }
        // std::clamp needs a lower bound no greater than the upper one, so the maximum is raised
        // to the minimum where needed and the minimum wins. What a limit takes from or adds to a
        // share is not spread over the other children.
        m = std::clamp(m, minMain(c), std::max(minMain(c), maxMain(c)));
        int cross = vertical ? sz.cx : sz.cy;
        int crossPad = vertical ? pad.left + pad.right : pad.top + pad.bottom;
        int minCross = vertical ? c->GetMinWidth() : c->GetMinHeight();
        int maxCross = vertical ? c->GetMaxWidth() : c->GetMaxHeight();
        if (cross == 0) cross = availCross - crossPad;
        cross = std::clamp(cross, minCross, std::max(minCross, maxCross));
        // The available room has the last word, even over the minimum. With 200 available,
        // paddings of 10 on both sides and a fixed size of 300, the child gets 180.
        if (cross > availCross - crossPad) cross = std::max(0, availCross - crossPad);
        RECT rcChild;
        if (vertical)
            rcChild = RECT{rc.left + pad.left, pos + pad.top, rc.left + pad.left + cross, pos + pad.top + m};
        else
            rcChild = RECT{pos + pad.left, rc.top + pad.top, pos + pad.left + m, rc.top + pad.top + cross};
        c->SetPos(rcChild, false);
        pos += m + childPadding + (vertical ? pad.top + pad.bottom : pad.left + pad.right);
        placedAny = true;
    }
    // Every placed child added a gap after itself, so the last one is taken off. With nothing
    // placed the length is 0.
    if (placedAny) pos -= childPadding;
    return pos - start;
}

}  // namespace

LPCTSTR CVerticalLayoutUI::GetClass() const {
    return "VerticalLayout";
}

void* CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "VerticalLayout")) return static_cast<CVerticalLayoutUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // Goes straight to CControlUI, because this class places the children itself. It comes first
    // so that GetContentRect works from the new rectangle.
    CControlUI::SetPos(rc, bNeedInvalidate);
    if (m_items.empty()) {
        ProcessScrollBar(GetContentRect(), 0, 0);
        return;
    }
    auto floatPos = [this](size_t i) { SetFloatPos(static_cast<int>(i)); };
    // Must be read before ProcessScrollBar, or a bar that has just appeared or vanished could not
    // be noticed.
    bool hadBar = m_bVScroll && m_szScrollRange.cy > 0;
    RECT inner = GetContentRect();
    int needed =
        LayoutStack(m_items, inner, m_bVScroll ? m_szScrollPos.cy : 0, m_iChildPadding, true, floatPos);
    ProcessScrollBar(inner, 0, needed);
    bool hasBar = m_bVScroll && m_szScrollRange.cy > 0;
    // There is one repeat at most. A loop could swing back and forth when the content fits without
    // the bar but not beside it.
    if (hasBar != hadBar) {
        // The scroll bar came or went: lay out again in the new width.
        inner = GetContentRect();
        needed =
            LayoutStack(m_items, inner, m_bVScroll ? m_szScrollPos.cy : 0, m_iChildPadding, true, floatPos);
        ProcessScrollBar(inner, 0, needed);
    }
}

LPCTSTR CHorizontalLayoutUI::GetClass() const {
    return "HorizontalLayout";
}

void* CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "HorizontalLayout")) return static_cast<CHorizontalLayoutUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    // Rows do not scroll here: the scroll offset is 0 and the length that LayoutStack returns is
    // dropped.
    if (m_items.empty()) return;
    auto floatPos = [this](size_t i) { SetFloatPos(static_cast<int>(i)); };
    LayoutStack(m_items, GetContentRect(), 0, m_iChildPadding, false, floatPos);
}

// ---- Tab layout ----

LPCTSTR CTabLayoutUI::GetClass() const {
    return "TabLayout";
}

void* CTabLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "TabLayout")) return static_cast<CTabLayoutUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

bool CTabLayoutUI::Add(CControlUI* pControl) {
    return AddAt(pControl, GetCount());
}

bool CTabLayoutUI::AddAt(CControlUI* pControl, int iIndex) {
    if (!CContainerUI::AddAt(pControl, iIndex)) return false;
    // The first page added that is visible in its own right becomes the selected one. Later pages
    // are hidden, so a single page shows at a time.
    if (m_iCurSel == -1 && pControl->IsOwnVisible()) {
        m_iCurSel = GetItemIndex(pControl);
    } else {
        if (m_iCurSel >= iIndex && m_iCurSel != -1 && GetItemAt(m_iCurSel) != pControl) ++m_iCurSel;
        pControl->SetVisible(false);
    }
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
    // The index has to be found before the removal, since it decides afterwards how m_iCurSel
    // changes.
    int index = GetItemIndex(pControl);
    if (index < 0) return false;
    bool wasSelected = index == m_iCurSel;
    if (!CContainerUI::Remove(pControl, bDoNotDestroy)) return false;
    if (wasSelected) {
        // Resetting first matters because the next page now has the same index, and SelectItem
        // would return early on an equal one. Of three pages, removing the selected page 1 selects
        // the former page 2; removing a selected page 2 selects page 1.
        m_iCurSel = -1;
        if (GetCount() > 0) SelectItem(std::min(index, GetCount() - 1), false);
    } else if (m_iCurSel > index) {
        // The selected page itself stays, but it moved down by one place.
        --m_iCurSel;
    }
    return true;
}

void CTabLayoutUI::RemoveAll() {
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
}

bool CTabLayoutUI::SelectItem(int iIndex, bool bTriggerEvent) {
    if (iIndex < 0 || iIndex >= GetCount()) return false;
    // Selecting the current page again succeeds without a new layout or notification.
    if (iIndex == m_iCurSel) return true;
    int old = m_iCurSel;
    m_iCurSel = iIndex;
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == iIndex);
    NeedParentUpdate();
    // The notification carries the new index first and the old one second; the old one is -1 when
    // nothing was selected before.
    if (m_pManager && bTriggerEvent)
        m_pManager->SendNotify(this, DUI_MSGTYPE_TABSELECT, static_cast<WPARAM>(m_iCurSel), old);
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* pControl, bool bTriggerEvent) {
    int index = GetItemIndex(pControl);
    return index >= 0 && SelectItem(index, bTriggerEvent);
}

void CTabLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    RECT inner = GetContentRect();
    SIZE avail{inner.right - inner.left, inner.bottom - inner.top};
    for (size_t i = 0; i < m_items.size(); ++i) {
        CControlUI* c = m_items[i];
        // Every page gets the same area, so only the visible one needs a place.
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            SetFloatPos(static_cast<int>(i));
            continue;
        }
        RECT pad = c->GetPadding();
        SIZE sz = c->EstimateSize(avail);
        // A size of 0 fills the area inside the padding, and a fixed size is cut to it. With 300
        // wide and paddings of 10, a width of 0 gives 280 and 400 gives 280 as well.
        int w = sz.cx ? std::min(sz.cx, static_cast<int>(avail.cx - pad.left - pad.right))
                      : avail.cx - pad.left - pad.right;
        int h = sz.cy ? std::min(sz.cy, static_cast<int>(avail.cy - pad.top - pad.bottom))
                      : avail.cy - pad.top - pad.bottom;
        c->SetPos(RECT{inner.left + pad.left, inner.top + pad.top, inner.left + pad.left + w,
                       inner.top + pad.top + h},
                  false);
    }
}

void CTabLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // Selects without a notification. A missing value counts as page 0, and SelectItem refuses an
    // index for which there is no page yet.
    if (strcmp(pstrName ? pstrName : "", "selectedid") == 0)
        SelectItem(atoi(pstrValue ? pstrValue : "0"), false);
    else
        CContainerUI::SetAttribute(pstrName, pstrValue);
}

}  // namespace DuiLib
