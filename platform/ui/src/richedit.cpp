// CRichEditUI: a multi-line, scrolling edit drawn and edited by the kit. Line ends are kept as
// CR, as Windows rich edits keep them ("\r\n" and "\n" given to it become "\r").
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "text_edit.h"
#include "ui/controls.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

namespace DuiLib {

using namespace textedit;

namespace {
// Keeps the text as UTF-8 in m_sText beside m_lines, an index that converts offsets and measures
// paragraphs; the two must change together. Setting a text goes through ChangeTail, which replaces
// just the differing middle, while typing, pasting and deleting go through ReplaceSel and
// ReplaceBytes. Both paths end in AfterChange, which clamps the selection, lays out again and
// notifies. m_edit holds caret and anchor as byte offsets, but SetSel, GetSel and the length limit
// count UTF-16 units. Painting, mouse hits and scrolling share text coordinates, whose zero is the
// top of the unscrolled text.
std::string NormalizeLineEnds(const char* text) {
    const char* p = text ? text : "";
    std::string out;
    out.reserve(strlen(p));
    // Whole runs between line ends are copied at once: a long log is set again on every line.
    for (;;) {
        size_t run = strcspn(p, "\r\n");
        out.append(p, run);
        p += run;
        if (!*p) break;
        out += '\r';
        p += (p[0] == '\r' && p[1] == '\n') ? 2 : 1;
    }
    return out;
}

// The length of the common head of a text and b, compared a block at a time.
size_t CommonHead(const char* a, size_t aSize, const std::string& b) {
    // Whole equal blocks are skipped with memcmp; the byte loop then finds the exact spot. With
    // 10000 equal bytes, two blocks cover 8192 and the loop the other 1808.
    constexpr size_t kBlock = 4096;
    size_t n = std::min(aSize, b.size()), i = 0;
    while (i + kBlock <= n && memcmp(a + i, b.data() + i, kBlock) == 0) i += kBlock;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// The length of the common tail of a and b, at most `room` bytes.
size_t CommonTail(const std::string& a, const std::string& b, size_t room) {
    size_t i = 0;
    while (i < room && a[a.size() - 1 - i] == b[b.size() - 1 - i]) ++i;
    return i;
}
}  // namespace

CRichEditUI::CRichEditUI() : m_lines(std::make_unique<ParagraphIndex>(m_sText)) {
    m_bVScroll = true;
    m_dwBackColor = 0xFFFFFFFF;
}

CRichEditUI::~CRichEditUI() = default;

LPCTSTR CRichEditUI::GetClass() const {
    return "RichEdit";
}

void* CRichEditUI::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, "RichEdit")) return static_cast<CRichEditUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

UINT CRichEditUI::GetControlFlags() const {
    if (!IsEnabled()) return 0;
    return UIFLAG_TABSTOP | UIFLAG_SETCURSOR | (m_bWantReturn ? UIFLAG_WANTRETURN : 0u);
}

// The text is stored as it comes: line ends are not converted here, so the caller must pass CR
// only. Caret and anchor stay where they were, apart from AfterChange's clamp.
void CRichEditUI::ChangeText(std::string text, bool /*fromUser*/) {
    size_t head = CommonHead(text.data(), text.size(), m_sText);
    ChangeTail(head, text.substr(head));
}

// Makes the text its first head bytes followed by rest; those head bytes must already be equal in
// the old and the new text. AfterChange runs even when nothing differs, so setting the same text
// again still sends the change notice if the mask asks for it.
void CRichEditUI::ChangeTail(size_t head, const std::string& rest) {
    // A new text mostly repeats the old one (a log set again with a line more): only the bytes
    // between the common head and tail are replaced, so only their paragraphs are measured again.
    size_t tail = CommonTail(rest, m_sText, std::min(rest.size(), m_sText.size() - head));
    // The tail may use only what lies after the head. Going from "aa" to "aaa", head is 2 and rest
    // is "a"; room is min(1, 0) = 0, so removed is 0 and inserted is 1. Counting the old last "a"
    // twice would make removed wrap below zero.
    size_t removed = m_sText.size() - head - tail, inserted = rest.size() - tail;
    m_sText.replace(head, removed, rest, 0, inserted);
    m_lines->Replace(head, removed, inserted);
    if (m_lTwhLimit >= 0 && m_lines->Utf16Size() > m_lTwhLimit) {
        // The limit counts UTF-16 units but the string is cut in bytes, so the index converts it
        // first, while it still matches the uncut text.
        size_t cut = m_lines->ByteOffset(m_lTwhLimit);
        size_t size = m_sText.size();
        m_sText.resize(cut);
        m_lines->Replace(cut, size - cut, 0);
    }
    AfterChange();
}

void CRichEditUI::ReplaceBytes(size_t from, size_t to, const std::string& insert) {
    m_sText.replace(from, to - from, insert);
    m_lines->Replace(from, to - from, insert.size());
    AfterChange();
}

void CRichEditUI::AfterChange() {
    // A shorter text can leave the caret or anchor past its end, and both are used as offsets into
    // m_sText.
    m_edit.caret = std::min(m_edit.caret, m_sText.size());
    m_edit.anchor = std::min(m_edit.anchor, m_sText.size());
    // Laying out in the same place refreshes the measured height and the scroll range. Before the
    // control has a place, this is left to the first real SetPos.
    if (!IsEmptyRect()) SetPos(m_rcItem, false);
    Invalidate();
    // Sent last, so a handler sees the new text, caret and layout.
    if ((m_dwEventMask & ENM_CHANGE) && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}

void CRichEditUI::SetText(LPCTSTR pstrText) {
    m_edit.caret = m_edit.anchor = 0;
    // The kept text has no LF, so a head equal to it needs no conversion; only a CR ending the
    // head may pair with an LF after it.
    const char* raw = pstrText ? pstrText : "";
    size_t head = CommonHead(raw, strlen(raw), m_sText);
    // With "a\rb" kept and "a\r\nb" given, the heads agree for 2 bytes and the LF comes next.
    // Stepping back to 1 hands on "\r\nb", which becomes "\rb"; from 2, the lone LF would turn
    // into a second CR.
    if (head > 0 && raw[head - 1] == '\r' && raw[head] == '\n') --head;
    ChangeTail(head, NormalizeLineEnds(raw + head));
}

long CRichEditUI::GetTextLength() const {
    return m_lines->Utf16Size();
}

// The old mask is handed back so that a caller can clear ENM_CHANGE during its own edits and
// restore it afterwards.
DWORD CRichEditUI::SetEventMask(DWORD dwEventMask) {
    DWORD old = m_dwEventMask;
    m_dwEventMask = dwEventMask;
    return old;
}

// Wrapping changes the measuring width, so a new layout is requested; SetPos passes the new width
// to the index.
void CRichEditUI::SetWordWrap(bool bWordWrap) {
    m_bWordWrap = bWordWrap;
    NeedUpdate();
}

void CRichEditUI::SetFont(int index) {
    m_iFont = index;
    NeedUpdate();
}

void CRichEditUI::SetTextColor(DWORD dwColor) {
    m_dwTextColor = dwColor;
    Invalidate();
}

// Positions are UTF-16 units and a negative one means the end of the text, so SetSel(-1, -1) puts
// the caret there with nothing selected. In "éa", position 1 becomes byte 2. nEndChar sets the
// caret, whose position is returned.
int CRichEditUI::SetSel(long nStartChar, long nEndChar) {
    size_t len = m_sText.size();
    if (nStartChar == 0 && nEndChar == -1) {
        m_edit.anchor = 0;
        m_edit.caret = len;
    } else {
        m_edit.anchor = nStartChar < 0 ? len : m_lines->ByteOffset(nStartChar);
        m_edit.caret = nEndChar < 0 ? len : m_lines->ByteOffset(nEndChar);
    }
    ScrollCaretIntoView();
    Invalidate();
    return static_cast<int>(m_lines->Utf16Offset(m_edit.caret));
}

void CRichEditUI::GetSel(long& nStartChar, long& nEndChar) const {
    nStartChar = m_lines->Utf16Offset(m_edit.SelStart());
    nEndChar = m_lines->Utf16Offset(m_edit.SelEnd());
}

CDuiString CRichEditUI::GetSelText() const {
    return CDuiString(m_sText.substr(m_edit.SelStart(), m_edit.SelEnd() - m_edit.SelStart()));
}

void CRichEditUI::ReplaceSel(LPCTSTR lpszNewText, bool /*bCanUndo*/) {
    std::string insert = NormalizeLineEnds(lpszNewText);
    size_t from = m_edit.SelStart(), to = m_edit.SelEnd();
    // The selected units will go, so they count as free. With a limit of 10 and 8 units of text, 3
    // of them selected, kept is 5 and room is 5.
    long kept = m_lines->Utf16Size() - (m_lines->Utf16Offset(to) - m_lines->Utf16Offset(from));
    long room = m_lTwhLimit - kept;
    LimitUtf16(insert, room < 0 ? 0 : room);
    // An empty insert over a selection still goes on, as that is how text is deleted.
    if (insert.empty() && from == to) return;
    // Set before ReplaceBytes, whose notice must find the caret at its new place; the scrolling
    // has to wait until the new text is measured.
    m_edit.caret = m_edit.anchor = from + insert.size();
    ReplaceBytes(from, to, insert);
    ScrollCaretIntoView();
}

void CRichEditUI::AppendText(LPCTSTR pstrText) {
    // Collapsing the selection at the end keeps ReplaceSel from overwriting what was selected.
    m_edit.caret = m_edit.anchor = m_sText.size();
    ReplaceSel(pstrText);
}

RECT CRichEditUI::TextRect() const {
    RECT rc = GetContentRect();
    rc.left += m_rcTextPadding.left;
    rc.top += m_rcTextPadding.top;
    rc.right -= m_rcTextPadding.right;
    rc.bottom -= m_rcTextPadding.bottom;
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

int CRichEditUI::WrapWidth() const {
    RECT rc = TextRect();
    // 0 stands for no wrapping, so wrapped text in a view of no width must ask for at least 1.
    return m_bWordWrap ? std::max(1, static_cast<int>(rc.right - rc.left)) : 0;
}

bool CRichEditUI::IsEmptyRect() const {
    return m_rcItem.right <= m_rcItem.left || m_rcItem.bottom <= m_rcItem.top;
}

void CRichEditUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    // Measure with the bar's room taken whenever the text may need it.
    m_szScrollRange.cy = 1;
    // Without a place there is no width to measure at; the first real place measures.
    if (!IsEmptyRect()) m_lines->SetFormat(m_pManager, m_iFont, WrapWidth());
    int needed = m_lines->Height() + m_rcTextPadding.top + m_rcTextPadding.bottom;
    RECT inner = GetContentRect();
    ProcessScrollBar(inner, 0, needed);
}

SIZE CRichEditUI::EstimateSize(SIZE szAvailable) {
    return CControlUI::EstimateSize(szAvailable);
}

void CRichEditUI::ScrollCaretIntoView() {
    if (IsEmptyRect()) return;
    RECT caret = m_lines->CaretRect(m_edit.caret);
    RECT view = TextRect();
    // Scrolls as little as needed. In a view 100 high scrolled to 50, a caret from 140 to 160
    // passes the lower edge at 150, so the position becomes 160 - 100 = 60.
    int viewH = view.bottom - view.top;
    int pos = m_szScrollPos.cy;
    if (caret.top < pos)
        pos = caret.top;
    else if (caret.bottom > pos + viewH)
        pos = caret.bottom - viewH;
    SetScrollPos(SIZE{0, pos});
}

void CRichEditUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent) m_pParent->DoEvent(event);
        return;
    }
    const bool shift = event.wKeyState & MK_SHIFT;
    const bool ctrl = event.wKeyState & MK_CONTROL;
    // Turns a window point into a text offset: with the text area's top at 10 and a scroll of 50,
    // a click at y 30 is looked up at y 70.
    auto hitAt = [&](POINT pt) {
        RECT rc = TextRect();
        return m_lines->HitTest(pt.x - rc.left, pt.y - rc.top + m_szScrollPos.cy);
    };
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
            m_bFocused = true;
            Invalidate();
            return;
        case UIEVENT_KILLFOCUS:
            m_bFocused = false;
            Invalidate();
            return;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_MOUSEMOVE:
            if (!IsEnabled()) return;
            if (event.Type == UIEVENT_MOUSEMOVE && !(event.wKeyState & MK_LBUTTON)) return;
            m_edit.caret = hitAt(event.ptMouse);
            // Only a plain press moves the anchor. A drag or a press with Shift moves the caret
            // alone, which stretches the selection from the old anchor.
            if (event.Type == UIEVENT_BUTTONDOWN && !shift) m_edit.anchor = m_edit.caret;
            Invalidate();
            return;
        case UIEVENT_DBLCLICK:
            m_edit.anchor = 0;
            m_edit.caret = m_sText.size();
            Invalidate();
            return;
        case UIEVENT_BUTTONUP:
            return;
        case UIEVENT_CHAR: {
            // Codes below 0x20 include CR and backspace, whose work KEYDOWN does; taking them here
            // as well would edit twice.
            if (m_bReadOnly || ctrl || event.chKey < 0x20 || event.chKey == 0x7F) return;
            std::string utf8;
            AppendUtf8(utf8, event.chKey);
            ReplaceSel(utf8.c_str());
            return;
        }
        case UIEVENT_KEYDOWN: {
            uint32_t k = event.chKey;
            auto move = [&](size_t to) {
                m_edit.caret = to;
                if (!shift) m_edit.anchor = to;
                ScrollCaretIntoView();
                Invalidate();
            };
            if (k == VK_RETURN) {
                if (!m_bWantReturn) {
                    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
                } else if (!m_bReadOnly) {
                    ReplaceSel("\r");
                }
            } else if (k == VK_BACK || k == VK_DELETE) {
                if (m_bReadOnly) return;
                if (!m_edit.HasSelection()) {
                    if (k == VK_BACK && m_edit.caret == 0) return;
                    if (k == VK_DELETE && m_edit.caret >= m_sText.size()) return;
                    // With nothing selected, the anchor is put one character away, so that
                    // ReplaceSel has just that character to remove.
                    m_edit.anchor =
                        k == VK_BACK ? PrevChar(m_sText, m_edit.caret) : NextChar(m_sText, m_edit.caret);
                }
                ReplaceSel("");
            } else if (k == VK_LEFT) {
                move(PrevChar(m_sText, m_edit.caret));
            } else if (k == VK_RIGHT) {
                move(NextChar(m_sText, m_edit.caret));
            } else if (k == VK_UP || k == VK_DOWN) {
                RECT c = m_lines->CaretRect(m_edit.caret);
                // Probes one pixel outside the caret's row: for a caret from 20 to 40, up looks at
                // 19 and down at 41. The x comes from the caret each time, so no column is
                // remembered across shorter rows.
                int y = k == VK_UP ? c.top - 1 : c.bottom + 1;
                move(y < 0 ? 0 : m_lines->HitTest(c.left, y));
            } else if (k == VK_HOME) {
                move(ctrl ? 0 : [&] {
                    // Stops after the previous CR, so in wrapped text this is the start of the
                    // paragraph, not of the visible row.
                    size_t p = m_edit.caret;
                    while (p > 0 && m_sText[p - 1] != '\r') --p;
                    return p;
                }());
            } else if (k == VK_END) {
                move(ctrl ? m_sText.size() : [&] {
                    size_t p = m_sText.find('\r', m_edit.caret);
                    return p == std::string::npos ? m_sText.size() : p;
                }());
            } else if (k == VK_PRIOR) {
                PageUp();
            } else if (k == VK_NEXT) {
                PageDown();
            } else if (ctrl && k == 'A') {
                SetSel(0, -1);
            } else if (ctrl && (k == 'C' || k == 'X')) {
                if (!m_edit.HasSelection()) return;
                SetClipboardText(GetSelText());
                if (k == 'X' && !m_bReadOnly) ReplaceSel("");
            } else if (ctrl && k == 'V') {
                if (!m_bReadOnly) ReplaceSel(ClipboardText().c_str());
            } else {
                CContainerUI::DoEvent(event);
            }
            return;
        }
        default:
            break;
    }
    CContainerUI::DoEvent(event);
}

void CRichEditUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    if (!IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return;
    CRenderClip clip(hDC, m_rcPaint);
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    RECT rc = TextRect();
    {
        CRenderClip textClip(hDC, rc);
        // y is where the top of the text falls in the window. With rc.top 10 and a scroll of 100
        // it is -90, so painted rows 10 to 30 become 100 to 120 in text coordinates.
        int x = rc.left, y = rc.top - m_szScrollPos.cy;
        // Only the paragraphs in the painted rows are laid out and drawn.
        int top = std::max(rc.top, m_rcPaint.top) - y, bottom = std::min(rc.bottom, m_rcPaint.bottom) - y;
        if (m_bFocused && m_edit.HasSelection()) {
            for (RECT r : m_lines->RangeRects(m_edit.SelStart(), m_edit.SelEnd(), top, bottom))
                CRenderEngine::DrawColor(hDC, RECT{x + r.left, y + r.top, x + r.right, y + r.bottom},
                                         0xFFADD6FF);
        }
        m_lines->Draw(hDC, x, y, top, bottom, IsEnabled() ? m_dwTextColor : 0xFFA0A0A0);
        if (m_bFocused && !m_bReadOnly) {
            RECT c = m_lines->CaretRect(m_edit.caret);
            CRenderEngine::DrawColor(hDC, RECT{x + c.left, y + c.top, x + c.left + 1, y + c.bottom},
                                     0xFF000000);
        }
    }
    // Drawn after textClip has ended with its block, as the border and the bar lie outside the
    // text area.
    PaintBorder(hDC);
    if (m_nBorderSize == 0) CRenderEngine::DrawRect(hDC, m_rcItem, 1, m_bFocused ? 0xFF3C8CDC : 0xFFB4B4B4);
    PaintScrollBar(hDC);
}

void CRichEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const char* name = pstrName ? pstrName : "";
    const char* v = pstrValue ? pstrValue : "";
    if (strcmp(name, "readonly") == 0)
        SetReadOnly(ParseBool(v));
    else if (strcmp(name, "wantreturn") == 0)
        SetWantReturn(ParseBool(v));
    else if (strcmp(name, "multiline") == 0 || strcmp(name, "wordwrap") == 0)
        SetWordWrap(ParseBool(v));
    else if (strcmp(name, "font") == 0)
        SetFont(atoi(v));
    else if (strcmp(name, "textcolor") == 0)
        SetTextColor(ParseColor(v));
    else if (strcmp(name, "textpadding") == 0)
        m_rcTextPadding = ParseRect(v);
    else if (strcmp(name, "maxchar") == 0)
        SetLimitText(atoi(v));
    else if (strcmp(name, "rich") == 0 || strcmp(name, "wanttab") == 0 ||
             strcmp(name, "wantctrlreturn") == 0 || strcmp(name, "transparent") == 0 ||
             strcmp(name, "autovscroll") == 0)
        return;
    else
        CContainerUI::SetAttribute(pstrName, pstrValue);
}

}  // namespace DuiLib
