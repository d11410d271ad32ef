// Labels, texts, buttons, options and check boxes.
#include <stdlib.h>

#include <algorithm>

#include "ui/controls.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

namespace DuiLib {

namespace {
// A null first string counts as empty, so a missing attribute name matches no attribute. The
// comparison is case sensitive, unlike StrEqNoCase in the GetInterface methods, and b must not be
// null.
bool Is(const char* a, const char* b) {
    return strcmp(a ? a : "", b) == 0;
}

// "left", "center", "right" (and "top", "vcenter", "bottom") into DT_* bits of a style.
UINT ApplyAlign(UINT style, const char* value, bool vertical) {
    // With vertical set, the horizontal bits stay as they were. Otherwise they are rebuilt from
    // the value, and one that names neither center nor right ends up left aligned, since no branch
    // adds a bit for left.
    if (!vertical) {
        style &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
        if (strstr(value, "center"))
            style |= DT_CENTER;
        else if (strstr(value, "right"))
            style |= DT_RIGHT;
    }
    // This part runs for both kinds of call, so an align value of "right bottom" sets DT_RIGHT and
    // DT_BOTTOM together. A value without a vertical word leaves the vertical bits untouched.
    if (strstr(value, "top") || strstr(value, "vcenter") || strstr(value, "bottom")) {
        style &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
        if (strstr(value, "vcenter"))
            style |= DT_VCENTER;
        else if (strstr(value, "bottom"))
            style |= DT_BOTTOM;
    }
    return style;
}
}  // namespace

// ---- Label ----

LPCTSTR CLabelUI::GetClass() const {
    return "Label";
}

// Each class answers its own name and hands other names up the chain. The result is a void
// pointer, so the caller must cast it back to exactly the type that belongs to the name, as
// COptionUI::Selected does with "Option".
void* CLabelUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "Label")) return static_cast<CLabelUI*>(this);
    return CControlUI::GetInterface(pstrName);
}

// Replaces the whole mask. To change one aspect, start from the current m_uTextStyle as
// SetAttribute does, or the other alignment and wrapping bits are lost.
void CLabelUI::SetTextStyle(UINT uStyle) {
    m_uTextStyle = uStyle;
    Invalidate();
}
void CLabelUI::SetTextColor(DWORD dwTextColor) {
    m_dwTextColor = dwTextColor;
    Invalidate();
}
void CLabelUI::SetDisabledTextColor(DWORD dwTextColor) {
    m_dwDisabledTextColor = dwTextColor;
    Invalidate();
}
void CLabelUI::SetFont(int index) {
    m_iFont = index;
    Invalidate();
}
void CLabelUI::SetTextPadding(RECT rc) {
    m_rcTextPadding = rc;
    Invalidate();
}
void CLabelUI::SetShowHtml(bool bShowHtml) {
    m_bShowHtml = bShowHtml;
    Invalidate();
}
// The switch changes what EstimateSize answers, so the parent has to lay out again; a repaint
// alone would keep the old width.
void CLabelUI::SetAutoCalcWidth(bool bAutoCalcWidth) {
    m_bAutoCalcWidth = bAutoCalcWidth;
    NeedParentUpdate();
}

// The text is handed to the base before layout is requested, and only an automatically sized label
// asks for one, because otherwise its size does not depend on the text.
void CLabelUI::SetText(LPCTSTR pstrText) {
    CControlUI::SetText(pstrText);
    if (m_bAutoCalcWidth) NeedParentUpdate();
}

SIZE CLabelUI::EstimateSize(SIZE szAvailable) {
    // A fixed width wins over the measured one. A width of 0 returned from here is not an empty
    // label: the layouts read 0 as "take the room that is left".
    if (!m_bAutoCalcWidth || m_cxyFixed.cx > 0) return m_cxyFixed;
    // Only the width comes from the text; the height stays m_cxyFixed.cy, so 0 still lets the
    // parent choose it. Text 50 wide with paddings 4 and 6 asks for 60.
    SIZE text = CRenderEngine::GetTextSize(m_pManager, m_sText.c_str(), m_iFont, m_uTextStyle);
    int cx = text.cx + m_rcTextPadding.left + m_rcTextPadding.right;
    (void)szAvailable;
    return SIZE{cx, m_cxyFixed.cy};
}

// A colour of 0 means "not set". The lookup goes from the label's own colour to the manager's
// default and, without a manager, to a built-in value, so fully transparent black cannot be chosen
// as a text colour.
DWORD CLabelUI::GetStateTextColor() const {
    if (!IsEnabled())
        return m_dwDisabledTextColor ? m_dwDisabledTextColor
                                     : (m_pManager ? m_pManager->GetDefaultDisabledColor() : 0xFFA7A6AA);
    return m_dwTextColor ? m_dwTextColor : (m_pManager ? m_pManager->GetDefaultFontColor() : 0xFF000000);
}

// The padding shrinks a copy of the rectangle, so m_rcItem keeps the full area for hit tests and
// background. The HTML and plain branches get the same rectangle, colour, font and style.
void CLabelUI::PaintText(HDC hDC) {
    if (m_sText.empty()) return;
    RECT rc = m_rcItem;
    rc.left += m_rcTextPadding.left;
    rc.right -= m_rcTextPadding.right;
    rc.top += m_rcTextPadding.top;
    rc.bottom -= m_rcTextPadding.bottom;
    if (m_bShowHtml)
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, m_sText.c_str(), GetStateTextColor(), m_iFont,
                                    m_uTextStyle);
    else
        CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText.c_str(), GetStateTextColor(), m_iFont,
                                m_uTextStyle);
}

void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // The handlers below parse v, which is never null; the base class gets the original pointer
    // and so can still tell a null value from an empty one.
    const char* v = pstrValue ? pstrValue : "";
    // Style attributes change their own bits and keep the rest, so their order in a skin matters
    // little. "multiline" and "wordbreak" are two names for one switch that sets either
    // DT_WORDBREAK or DT_SINGLELINE and clears the other, as the two modes exclude each other.
    if (Is(pstrName, "align"))
        SetTextStyle(ApplyAlign(m_uTextStyle, v, false));
    else if (Is(pstrName, "valign"))
        SetTextStyle(ApplyAlign(m_uTextStyle, v, true));
    else if (Is(pstrName, "endellipsis"))
        SetTextStyle(ParseBool(v) ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~DT_END_ELLIPSIS));
    else if (Is(pstrName, "multiline") || Is(pstrName, "wordbreak"))
        SetTextStyle(ParseBool(v) ? ((m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK)
                                  : ((m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE));
    else if (Is(pstrName, "font"))
        SetFont(atoi(v));
    else if (Is(pstrName, "textcolor"))
        SetTextColor(ParseColor(v));
    else if (Is(pstrName, "disabledtextcolor"))
        SetDisabledTextColor(ParseColor(v));
    else if (Is(pstrName, "textpadding"))
        SetTextPadding(ParseRect(v));
    else if (Is(pstrName, "showhtml"))
        SetShowHtml(ParseBool(v));
    else if (Is(pstrName, "autocalcwidth"))
        SetAutoCalcWidth(ParseBool(v));
    else
        CControlUI::SetAttribute(pstrName, pstrValue);
}

// ---- Text ----

CTextUI::CTextUI() {
    // Leaving out DT_SINGLELINE is what lets the text run over several lines.
    m_uTextStyle = DT_WORDBREAK;
}

LPCTSTR CTextUI::GetClass() const {
    return "Text";
}

void* CTextUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "Text")) return static_cast<CTextUI*>(this);
    return CLabelUI::GetInterface(pstrName);
}

// ---- Button ----

CButtonUI::CButtonUI() {
    // Replaces the label's default style as a whole. DT_SINGLELINE belongs with DT_VCENTER,
    // because Win32 text formatting centres vertically only for single-line text.
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
}

LPCTSTR CButtonUI::GetClass() const {
    return "Button";
}

void* CButtonUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "Button")) return static_cast<CButtonUI*>(this);
    return CLabelUI::GetInterface(pstrName);
}

// The two flags are decided separately: keyboard access makes the button a tab stop, and being
// enabled makes it ask for its own cursor.
UINT CButtonUI::GetControlFlags() const {
    return (IsKeyboardEnabled() ? UINT(UIFLAG_TABSTOP) : 0u) | (IsEnabled() ? UINT(UIFLAG_SETCURSOR) : 0u);
}

// The base class decides whether activation is allowed; on refusal no click is sent. Mouse and
// keyboard both end here, and COptionUI relies on the result before it changes its selection.
bool CButtonUI::Activate() {
    if (!CControlUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
    return true;
}

// Disabling drops the hot, pushed and captured bits. Without that, a button disabled in mid-press
// would still look pressed and would treat the later release as the end of a click.
void CButtonUI::SetEnabled(bool bEnable) {
    CControlUI::SetEnabled(bEnable);
    if (!IsEnabled()) m_uButtonState = 0;
}

void CButtonUI::DoEvent(TEventUI& event) {
    // With the mouse switched off the button lets mouse events through to its parent, which can
    // then react as if the button were not there. Both markers are exclusive bounds of the mouse
    // event range.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent)
            m_pParent->DoEvent(event);
        else
            CLabelUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
        case UIEVENT_KILLFOCUS:
            CLabelUI::DoEvent(event);
            return;
        case UIEVENT_KEYDOWN:
            // Other keys, and these two when the keyboard is off, leave the switch and reach the
            // label's handler.
            if (IsKeyboardEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
                Activate();
                return;
            }
            break;
        // Windows reports the second press of a fast pair as a double click instead of another
        // button down. Handling both alike makes each of two quick clicks count.
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            if (PtInRect(&m_rcItem, event.ptMouse) && IsEnabled()) {
                // The two bits differ: CAPTURED remembers that the press began here, PUSHED tells
                // whether the pointer is over the button now.
                m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
                Invalidate();
            }
            return;
        case UIEVENT_MOUSEMOVE:
            // Dragging out during a press lifts the button and dragging back presses it again,
            // while CAPTURED stays set throughout.
            if (m_uButtonState & UISTATE_CAPTURED) {
                if (PtInRect(&m_rcItem, event.ptMouse))
                    m_uButtonState |= UISTATE_PUSHED;
                else
                    m_uButtonState &= ~UISTATE_PUSHED;
                Invalidate();
            }
            return;
        case UIEVENT_BUTTONUP:
            // A release counts only after a press that began on this button, and one outside the
            // rectangle cancels the click. The state is cleared before Activate, so a click
            // handler already finds the button released.
            if (m_uButtonState & UISTATE_CAPTURED) {
                bool inside = PtInRect(&m_rcItem, event.ptMouse);
                m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
                Invalidate();
                if (inside) Activate();
            }
            return;
        case UIEVENT_MOUSEENTER:
            if (IsEnabled()) {
                m_uButtonState |= UISTATE_HOT;
                Invalidate();
            }
            return;
        case UIEVENT_MOUSELEAVE:
            // Cleared without asking IsEnabled, so the hot look cannot outlast the pointer.
            m_uButtonState &= ~UISTATE_HOT;
            Invalidate();
            return;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

// An empty name turns the picture for this state off, since PaintStatusImage skips empty names.
// SetAttribute relies on that and passes an empty string for a null value.
void CButtonUI::SetNormalImage(LPCTSTR pStrImage) {
    m_sNormalImage = pStrImage;
    Invalidate();
}
void CButtonUI::SetHotImage(LPCTSTR pStrImage) {
    m_sHotImage = pStrImage;
    Invalidate();
}
void CButtonUI::SetPushedImage(LPCTSTR pStrImage) {
    m_sPushedImage = pStrImage;
    Invalidate();
}
void CButtonUI::SetDisabledImage(LPCTSTR pStrImage) {
    m_sDisabledImage = pStrImage;
    Invalidate();
}

// A pressed button is usually hot as well, so pushed is tested first. A colour of 0 passes to the
// next choice: pressed and hot with only a hot colour set gives the hot colour.
DWORD CButtonUI::GetStateTextColor() const {
    if (IsEnabled() && (m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor) return m_dwPushedTextColor;
    if (IsEnabled() && (m_uButtonState & UISTATE_HOT) && m_dwHotTextColor) return m_dwHotTextColor;
    return CLabelUI::GetStateTextColor();
}

void CButtonUI::PaintBkColor(HDC hDC) {
    if (IsEnabled() && (m_uButtonState & UISTATE_HOT) && m_dwHotBkColor) {
        CRenderEngine::DrawColor(hDC, m_rcPaint, m_dwHotBkColor);
        return;
    }
    CLabelUI::PaintBkColor(hDC);
}

// The pictures are tried from the most specific state to the normal one. An empty name or a
// DrawImage that answers false falls through to the next, so a skin may supply the normal picture
// alone.
void CButtonUI::PaintStatusImage(HDC hDC) {
    if (!IsEnabled() && !m_sDisabledImage.empty() && DrawImage(hDC, m_sDisabledImage.c_str())) return;
    if ((m_uButtonState & UISTATE_PUSHED) && !m_sPushedImage.empty() &&
        DrawImage(hDC, m_sPushedImage.c_str()))
        return;
    if ((m_uButtonState & UISTATE_HOT) && !m_sHotImage.empty() && DrawImage(hDC, m_sHotImage.c_str())) return;
    if (!m_sNormalImage.empty()) DrawImage(hDC, m_sNormalImage.c_str());
}

void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const char* v = pstrValue ? pstrValue : "";
    // The names that return without action are accepted but have no effect here, and do not reach
    // the label's handler.
    if (Is(pstrName, "normalimage"))
        SetNormalImage(v);
    else if (Is(pstrName, "hotimage"))
        SetHotImage(v);
    else if (Is(pstrName, "pushedimage"))
        SetPushedImage(v);
    else if (Is(pstrName, "disabledimage"))
        SetDisabledImage(v);
    else if (Is(pstrName, "focusedimage") || Is(pstrName, "foreimage") || Is(pstrName, "hotforeimage"))
        return;
    else if (Is(pstrName, "hotbkcolor"))
        SetHotBkColor(ParseColor(v));
    else if (Is(pstrName, "hottextcolor"))
        SetHotTextColor(ParseColor(v));
    else if (Is(pstrName, "pushedtextcolor"))
        SetPushedTextColor(ParseColor(v));
    else
        CLabelUI::SetAttribute(pstrName, pstrValue);
}

// ---- Option ----

COptionUI::~COptionUI() {
    // The manager's group list holds plain pointers. An option that did not take itself out would
    // leave a dangling one, which the next Selected call on a sibling would follow.
    if (!m_sGroupName.empty() && m_pManager) m_pManager->RemoveOptionGroup(m_sGroupName.c_str(), this);
}

LPCTSTR COptionUI::GetClass() const {
    return "Option";
}

void* COptionUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "Option")) return static_cast<COptionUI*>(this);
    return CButtonUI::GetInterface(pstrName);
}

void COptionUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    // Must run before the base call, which may replace m_pManager; afterwards the old manager
    // could no longer be reached to drop this option from its group.
    if (m_pManager && m_pManager != pManager && !m_sGroupName.empty())
        m_pManager->RemoveOptionGroup(m_sGroupName.c_str(), this);
    CButtonUI::SetManager(pManager, pParent, bInit);
    // Covers a group name set before there was a manager: SetGroup could only store it then, and
    // the option joins here.
    if (bInit && pManager && !m_sGroupName.empty()) pManager->AddOptionGroup(m_sGroupName.c_str(), this);
}

void COptionUI::SetGroup(LPCTSTR pStrGroupName) {
    std::string group = pStrGroupName ? pStrGroupName : "";
    // Setting the same name again must not register the option a second time.
    if (group == m_sGroupName) return;
    if (m_pManager && !m_sGroupName.empty()) m_pManager->RemoveOptionGroup(m_sGroupName.c_str(), this);
    m_sGroupName = group;
    if (m_pManager && !m_sGroupName.empty()) m_pManager->AddOptionGroup(m_sGroupName.c_str(), this);
}

void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
    // An unchanged state does nothing, so no second notification goes out and the calls between
    // group members come to an end.
    if (m_bSelected == bSelected) return;
    // Set before the siblings are cleared. When B replaces A, A reports its change first and B
    // after it, and a handler for A's message already sees B selected.
    m_bSelected = bSelected;
    // Only selecting affects the others, and it needs both a manager and a group name. Deselecting
    // chooses no replacement, so a group can end up with nothing selected.
    if (m_bSelected && m_pManager && !m_sGroupName.empty()) {
        // Copy: deselecting may change the group's list.
        const auto* group = m_pManager->GetOptionGroup(m_sGroupName.c_str());
        std::vector<CControlUI*> members = group ? *group : std::vector<CControlUI*>();
        for (CControlUI* c : members) {
            if (c == this) continue;
            auto* other = static_cast<COptionUI*>(c->GetInterface("Option"));
            if (other && other->IsSelected()) other->Selected(false, bTriggerEvent);
        }
    }
    Invalidate();
    if (bTriggerEvent && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate()) return false;  // "click" comes first
    // In a group a click only selects, so clicking the selected option again sends "click" but no
    // selection change. Without a group each click toggles.
    if (!m_sGroupName.empty())
        Selected(true);
    else
        Selected(!m_bSelected);
    return true;
}

void COptionUI::SetEnabled(bool bEnable) {
    CButtonUI::SetEnabled(bEnable);
    if (!IsEnabled()) m_uButtonState = 0;
}

void COptionUI::SetSelectedImage(LPCTSTR pStrImage) {
    m_sSelectedImage = pStrImage;
    Invalidate();
}

SIZE COptionUI::EstimateSize(SIZE szAvailable) {
    return CButtonUI::EstimateSize(szAvailable);
}

// The selected colour comes before the pushed and hot ones. A disabled option skips it and gets
// the label's disabled colour through the base classes.
DWORD COptionUI::GetStateTextColor() const {
    if (m_bSelected && m_dwSelectedTextColor && IsEnabled()) return m_dwSelectedTextColor;
    return CButtonUI::GetStateTextColor();
}

void COptionUI::PaintBkColor(HDC hDC) {
    if (m_bSelected && m_dwSelectedBkColor) {
        CRenderEngine::DrawColor(hDC, m_rcPaint, m_dwSelectedBkColor);
        return;
    }
    CButtonUI::PaintBkColor(hDC);
}

// The selected picture goes first, so the button's state pictures show on a selected option only
// when it is empty or cannot be drawn.
void COptionUI::PaintStatusImage(HDC hDC) {
    if (m_bSelected && !m_sSelectedImage.empty() && DrawImage(hDC, m_sSelectedImage.c_str())) return;
    CButtonUI::PaintStatusImage(hDC);
}

void COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const char* v = pstrValue ? pstrValue : "";
    // A selection made by attribute sends no notification, neither from this option nor from the
    // siblings it clears.
    if (Is(pstrName, "group"))
        SetGroup(v);
    else if (Is(pstrName, "selected"))
        Selected(ParseBool(v), false);
    else if (Is(pstrName, "selectedimage"))
        SetSelectedImage(v);
    else if (Is(pstrName, "selectedbkcolor"))
        SetSelectedBkColor(ParseColor(v));
    else if (Is(pstrName, "selectedtextcolor"))
        SetSelectedTextColor(ParseColor(v));
    else if (Is(pstrName, "selectedhotimage") || Is(pstrName, "selectedforeimage"))
        return;
    else
        CButtonUI::SetAttribute(pstrName, pstrValue);
}

// ---- Check box ----

CCheckBoxUI::CCheckBoxUI() {
    // Text beside the box the kit draws when the skin gives no images.
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    // The box drawn by PaintStatusImage takes at most the pixels from 1 to 15 at the left, so 20
    // leaves a gap of 5 before the text.
    m_rcTextPadding = RECT{20, 0, 0, 0};
}

LPCTSTR CCheckBoxUI::GetClass() const {
    return "CheckBox";
}

void* CCheckBoxUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "CheckBox")) return static_cast<CCheckBoxUI*>(this);
    return COptionUI::GetInterface(pstrName);
}

void CCheckBoxUI::PaintStatusImage(HDC hDC) {
    // One picture, normal or selected, is enough to hand all the drawing to the option and
    // suppress the built-in box.
    if (!m_sNormalImage.empty() || !m_sSelectedImage.empty()) {
        COptionUI::PaintStatusImage(hDC);
        return;
    }
    // Without images the kit draws a box (ticked when checked) at the left edge.
    int size = std::min(14, static_cast<int>(m_rcItem.bottom - m_rcItem.top) - 2);
    // The box is at most 14 and leaves 2 pixels of the height free: a height of 24 gives 14, a
    // height of 10 gives 8. Controls up to 4 high get no box.
    if (size <= 2) return;
    // Centres the box vertically; height 24 and size 14 put it 5 pixels below the top.
    int top = m_rcItem.top + (m_rcItem.bottom - m_rcItem.top - size) / 2;
    RECT box{m_rcItem.left + 1, top, m_rcItem.left + 1 + size, top + size};
    CRenderEngine::DrawColor(hDC, box, IsEnabled() ? 0xFFFFFFFF : 0xFFEEEEEE);
    // The frame comes after the fill, which would otherwise paint over it.
    CRenderEngine::DrawRect(hDC, box, 1, 0xFF707070);
    if (m_bSelected) {
        // The tick is a filled square set in by 3 on each side, so a box of 14 gets a mark of 8.
        RECT inner{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
        CRenderEngine::DrawColor(hDC, inner, IsEnabled() ? 0xFF2B6CB0 : 0xFFA0A0A0);
    }
}

}  // namespace DuiLib
