// CEditUI: a one-line edit box drawn and edited by the kit.
#include <stdlib.h>

#include <algorithm>

#include "text_edit.h"
#include "ui/controls.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

namespace DuiLib {

using namespace textedit;

namespace {
// The number of code points before a byte offset (password display uses one '*' each).
size_t CodePointsBefore(const std::string& text, size_t offset) {
    size_t n = 0;
    for (size_t i = 0; i < offset && i < text.size(); i = NextChar(text, i)) ++n;
    return n;
}
size_t OffsetOfCodePoint(const std::string& text, size_t index) {
    size_t off = 0;
    for (size_t n = 0; n < index && off < text.size(); ++n) off = NextChar(text, off);
    return off;
}
}  // namespace

CEditUI::CEditUI() {
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    m_rcTextPadding = RECT{4, 3, 4, 3};
    m_dwBackColor = 0xFFFFFFFF;
}

LPCTSTR CEditUI::GetClass() const {
    return "Edit";
}

void* CEditUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "Edit")) return static_cast<CEditUI*>(this);
    return CLabelUI::GetInterface(pstrName);
}

UINT CEditUI::GetControlFlags() const {
    if (!IsEnabled()) return 0;
    return UIFLAG_TABSTOP | UIFLAG_SETCURSOR | UIFLAG_WANTRETURN;
}

void CEditUI::SetText(LPCTSTR pstrText) {
    m_sText = pstrText ? pstrText : "";
    m_edit.caret = m_edit.anchor = m_sText.size();
    m_nScrollX = 0;
    Invalidate();
}

void CEditUI::SetEnabled(bool bEnable) {
    CLabelUI::SetEnabled(bEnable);
    if (!bEnable) m_edit.anchor = m_edit.caret;
}

void CEditUI::SetReadOnly(bool bReadOnly) {
    m_bReadOnly = bReadOnly;
    Invalidate();
}

void CEditUI::SetPasswordMode(bool bPasswordMode) {
    m_bPasswordMode = bPasswordMode;
    Invalidate();
}

void CEditUI::SetSel(long nStartChar, long nEndChar) {
    size_t len = m_sText.size();
    size_t a = nStartChar < 0 ? len : Utf16ToByteOffset(m_sText, static_cast<int>(nStartChar));
    size_t b = nEndChar < 0 ? len : Utf16ToByteOffset(m_sText, static_cast<int>(nEndChar));
    m_edit.anchor = std::min(a, len);
    m_edit.caret = std::min(b, len);
    Invalidate();
}

void CEditUI::GetSel(long& nStartChar, long& nEndChar) const {
    nStartChar = ByteOffsetToUtf16(m_sText, m_edit.SelStart());
    nEndChar = ByteOffsetToUtf16(m_sText, m_edit.SelEnd());
}

void CEditUI::SetReplaceSel(LPCTSTR lpszReplace) {
    if (InsertTyped(lpszReplace ? lpszReplace : "")) NotifyChanged();
}

std::string CEditUI::DisplayText() const {
    if (!m_bPasswordMode) return m_sText;
    return std::string(CodePointsBefore(m_sText, m_sText.size()), '*');
}

bool CEditUI::InsertTyped(const std::string& utf8) {
    if (m_bReadOnly) return false;
    std::string text = m_sText;
    size_t from = m_edit.SelStart(), to = m_edit.SelEnd();
    text.erase(from, to - from);
    std::string insert = utf8;
    // A one-line edit keeps only the first line of pasted text.
    size_t nl = insert.find_first_of("\r\n");
    if (nl != std::string::npos) insert.resize(nl);
    if (m_bNumberOnly)
        insert.erase(std::remove_if(insert.begin(), insert.end(), [](char c) { return c < '0' || c > '9'; }),
                     insert.end());
    long room = static_cast<long>(m_uMaxChar) - Utf16Length(text);
    if (room < 0) room = 0;
    LimitUtf16(insert, room);
    if (insert.empty() && from == to) return false;
    text.insert(from, insert);
    m_sText = text;
    m_edit.caret = m_edit.anchor = from + insert.size();
    Invalidate();
    return true;
}

void CEditUI::NotifyChanged() {
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}

void CEditUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent) m_pParent->DoEvent(event);
        return;
    }
    const bool shift = event.wKeyState & MK_SHIFT;
    const bool ctrl = event.wKeyState & MK_CONTROL;
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
            m_bFocused = true;
            Invalidate();
            return;
        case UIEVENT_KILLFOCUS:
            m_bFocused = false;
            m_edit.anchor = m_edit.caret;
            Invalidate();
            return;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_MOUSEMOVE:
        case UIEVENT_DBLCLICK: {
            if (!IsEnabled()) return;
            if (event.Type == UIEVENT_MOUSEMOVE && !(event.wKeyState & MK_LBUTTON)) return;
            if (event.Type == UIEVENT_DBLCLICK) {
                m_edit.anchor = 0;
                m_edit.caret = m_sText.size();
                Invalidate();
                return;
            }
            std::string shown = DisplayText();
            CTextLayoutUI layout(m_pManager, m_iFont, shown, 0);
            int x = event.ptMouse.x - (m_rcItem.left + m_rcTextPadding.left) + m_nScrollX;
            size_t hit = layout.HitTest(x, layout.GetLineHeight() / 2);
            if (m_bPasswordMode) hit = OffsetOfCodePoint(m_sText, CodePointsBefore(shown, hit));
            m_edit.caret = hit;
            if (event.Type == UIEVENT_BUTTONDOWN && !shift) m_edit.anchor = hit;
            Invalidate();
            return;
        }
        case UIEVENT_BUTTONUP:
            return;
        case UIEVENT_CHAR: {
            if (ctrl || event.chKey < 0x20 || event.chKey == 0x7F) return;
            std::string utf8;
            AppendUtf8(utf8, event.chKey);
            if (m_bNumberOnly && (event.chKey < '0' || event.chKey > '9')) return;
            if (InsertTyped(utf8)) NotifyChanged();
            return;
        }
        case UIEVENT_KEYDOWN: {
            uint32_t k = event.chKey;
            size_t& caret = m_edit.caret;
            auto move = [&](size_t to) {
                caret = to;
                if (!shift) m_edit.anchor = to;
                Invalidate();
            };
            if (k == VK_RETURN) {
                if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
            } else if (k == VK_BACK || k == VK_DELETE) {
                if (m_bReadOnly) return;
                if (!m_edit.HasSelection()) {
                    if (k == VK_BACK && caret == 0) return;
                    if (k == VK_DELETE && caret >= m_sText.size()) return;
                    m_edit.anchor = k == VK_BACK ? PrevChar(m_sText, caret) : NextChar(m_sText, caret);
                }
                if (InsertTyped("")) NotifyChanged();
            } else if (k == VK_LEFT) {
                move(!shift && m_edit.HasSelection() ? m_edit.SelStart() : PrevChar(m_sText, caret));
            } else if (k == VK_RIGHT) {
                move(!shift && m_edit.HasSelection() ? m_edit.SelEnd() : NextChar(m_sText, caret));
            } else if (k == VK_HOME) {
                move(0);
            } else if (k == VK_END) {
                move(m_sText.size());
            } else if (ctrl && k == 'A') {
                m_edit.anchor = 0;
                caret = m_sText.size();
                Invalidate();
            } else if (ctrl && (k == 'C' || k == 'X')) {
                if (m_bPasswordMode || !m_edit.HasSelection()) return;
                SetClipboardText(m_sText.substr(m_edit.SelStart(), m_edit.SelEnd() - m_edit.SelStart()));
                if (k == 'X' && InsertTyped("")) NotifyChanged();
            } else if (ctrl && k == 'V') {
                if (InsertTyped(ClipboardText())) NotifyChanged();
            } else {
                CLabelUI::DoEvent(event);
            }
            return;
        }
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

void CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const char* name = pstrName ? pstrName : "";
    const char* v = pstrValue ? pstrValue : "";
    if (strcmp(name, "readonly") == 0)
        SetReadOnly(ParseBool(v));
    else if (strcmp(name, "password") == 0)
        SetPasswordMode(ParseBool(v));
    else if (strcmp(name, "numberonly") == 0)
        SetNumberOnly(ParseBool(v));
    else if (strcmp(name, "maxchar") == 0)
        SetMaxChar(static_cast<UINT>(atoi(v)));
    else if (strcmp(name, "normalimage") == 0)
        SetBkImage(v);
    else if (strcmp(name, "nativebkcolor") == 0)
        SetBkColor(ParseColor(v));
    else if (strcmp(name, "hotimage") == 0 || strcmp(name, "focusedimage") == 0 ||
             strcmp(name, "disabledimage") == 0 || strcmp(name, "passwordchar") == 0)
        return;
    else
        CLabelUI::SetAttribute(pstrName, pstrValue);
}

void CEditUI::PaintStatusImage(HDC hDC) {
    if (m_nBorderSize == 0) {
        // A thin frame so an edit without skin border still reads as one.
        CRenderEngine::DrawRect(hDC, m_rcItem, 1, m_bFocused ? 0xFF3C8CDC : 0xFFB4B4B4);
    }
}

void CEditUI::PaintText(HDC hDC) {
    RECT rc = m_rcItem;
    rc.left += m_rcTextPadding.left;
    rc.right -= m_rcTextPadding.right;
    rc.top += m_rcTextPadding.top;
    rc.bottom -= m_rcTextPadding.bottom;
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    std::string shown = DisplayText();
    CTextLayoutUI layout(m_pManager, m_iFont, shown, 0);
    auto displayOffset = [&](size_t off) { return m_bPasswordMode ? CodePointsBefore(m_sText, off) : off; };
    RECT caret = layout.CaretRect(displayOffset(m_edit.caret));
    int width = rc.right - rc.left;
    if (caret.left - m_nScrollX > width - 2) m_nScrollX = caret.left - width + 2;
    if (caret.left - m_nScrollX < 0) m_nScrollX = caret.left;
    int lineH = layout.GetLineHeight();
    int x = rc.left - m_nScrollX;
    int y = rc.top + (rc.bottom - rc.top - lineH) / 2;
    CRenderClip clip(hDC, rc);
    if (m_bFocused && m_edit.HasSelection()) {
        for (RECT r : layout.RangeRects(displayOffset(m_edit.SelStart()), displayOffset(m_edit.SelEnd()))) {
            RECT sel{x + r.left, y + r.top, x + r.right, y + r.bottom};
            CRenderEngine::DrawColor(hDC, sel, 0xFFADD6FF);
        }
    }
    layout.Draw(hDC, x, y, GetStateTextColor());
    if (m_bFocused && !m_bReadOnly) {
        RECT c{x + caret.left, y + caret.top, x + caret.left + 1, y + caret.bottom};
        CRenderEngine::DrawColor(hDC, c, 0xFF000000);
    }
}

}  // namespace DuiLib
