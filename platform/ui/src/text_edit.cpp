// Editing helpers shared by the edit and the rich edit.
#include "text_edit.h"

#include <SDL.h>

#include <algorithm>

#include "ui/base.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

namespace DuiLib {
namespace textedit {

size_t PrevChar(const std::string& text, size_t offset) {
    if (offset == 0) return 0;
    if (offset > text.size()) offset = text.size();
    size_t p = offset - 1;
    while (p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) --p;
    return p;
}

size_t NextChar(const std::string& text, size_t offset) {
    if (offset >= text.size()) return text.size();
    size_t p = offset + 1;
    while (p < text.size() && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) ++p;
    return p;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void LimitUtf16(std::string& text, long units) {
    if (units < 0) return;
    size_t cut = Utf16ToByteOffset(text, static_cast<int>(units));
    if (cut < text.size()) text.resize(cut);
}

std::string ClipboardText() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return std::string();
    char* t = SDL_GetClipboardText();
    std::string out = t ? t : "";
    SDL_free(t);
    return out;
}

void SetClipboardText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(text.c_str());
}

// ---- ParagraphIndex ----

namespace {
// Layouts kept at most: far more than a view shows, few enough to bound memory on long texts.
constexpr size_t kMaxLayouts = 512;

std::string FontKey(CPaintManagerUI* pm, int iFont) {
    if (!pm) return std::string();
    const TFontInfo* f = iFont >= 0 ? pm->GetFontInfo(iFont) : pm->GetDefaultFontInfo();
    if (!f) return std::string();
    return f->sFontName + "|" + std::to_string(f->iSize) + (f->bBold ? "b" : "") + (f->bItalic ? "i" : "");
}
}  // namespace

ParagraphIndex::ParagraphIndex(const std::string& text) : m_text(text) {
    Reset();
}

ParagraphIndex::~ParagraphIndex() = default;

void ParagraphIndex::SetFormat(CPaintManagerUI* pManager, int iFont, int wrapWidth) {
    std::string key = FontKey(pManager, iFont);
    if (m_measured && pManager == m_pManager && iFont == m_iFont && wrapWidth == m_wrapWidth &&
        key == m_fontKey)
        return;
    m_pManager = pManager;
    m_iFont = iFont;
    m_wrapWidth = wrapWidth;
    m_fontKey = std::move(key);
    m_measured = true;
    DropAllLayouts();
    for (size_t i = 0; i < m_paras.size(); ++i) Measure(i);
    Restack(0);
}

void ParagraphIndex::InvalidateFormat() {
    m_measured = false;
    DropAllLayouts();
}

void ParagraphIndex::Reset() {
    DropAllLayouts();
    m_paras.clear();
    InsertParagraphs(0, 0, m_text.size());
    Restack(0);
}

void ParagraphIndex::Replace(size_t from, size_t removed, size_t inserted) {
    // Old paragraphs first..last hold the changed bytes; they are cut anew from the new text.
    size_t first = ParagraphAt(from), last = ParagraphAt(from + removed);
    size_t begin = m_paras[first].start;
    size_t endOld = m_paras[last].start + m_paras[last].length;
    size_t endNew = endOld + inserted - removed;
    for (size_t i = first; i <= last; ++i) DropLayout(m_paras[i]);
    m_paras.erase(m_paras.begin() + static_cast<ptrdiff_t>(first),
                  m_paras.begin() + static_cast<ptrdiff_t>(last) + 1);
    InsertParagraphs(first, begin, std::min(endNew, m_text.size()));
    Restack(first);
}

// Cuts bytes [begin, end) (whole paragraphs) into paragraphs placed at `at`, measured when the
// format is known. Starts and tops are left to Restack.
void ParagraphIndex::InsertParagraphs(size_t at, size_t begin, size_t end) {
    std::vector<Paragraph> fresh;
    size_t p = begin;
    for (;;) {
        size_t cr = m_text.find('\r', p);
        if (cr == std::string::npos || cr >= end) cr = end;
        Paragraph para;
        para.start = p;
        para.length = cr - p;
        para.u16Length = Utf16Length(m_text.substr(p, para.length));
        fresh.push_back(std::move(para));
        if (cr >= end) break;
        p = cr + 1;
    }
    m_paras.insert(m_paras.begin() + static_cast<ptrdiff_t>(at), std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    if (!m_measured) return;
    for (size_t i = at; i < at + fresh.size(); ++i) Measure(i);
}

void ParagraphIndex::Restack(size_t from) {
    if (from == 0) {
        m_paras[0].start = 0;
        m_paras[0].u16Start = 0;
        m_paras[0].top = 0;
        from = 1;
    }
    for (size_t i = from; i < m_paras.size(); ++i) {
        const Paragraph& prev = m_paras[i - 1];
        Paragraph& p = m_paras[i];
        p.start = prev.start + prev.length + 1;
        p.u16Start = prev.u16Start + prev.u16Length + 1;
        p.top = prev.top + prev.height;
    }
}

long ParagraphIndex::Utf16Size() const {
    const Paragraph& last = m_paras.back();
    return last.u16Start + last.u16Length;
}

int ParagraphIndex::Height() const {
    const Paragraph& last = m_paras.back();
    return last.top + last.height;
}

size_t ParagraphIndex::ParagraphAt(size_t byte) const {
    auto it = std::upper_bound(m_paras.begin(), m_paras.end(), byte,
                               [](size_t b, const Paragraph& p) { return b < p.start; });
    return it == m_paras.begin() ? 0 : static_cast<size_t>(it - m_paras.begin()) - 1;
}

size_t ParagraphIndex::ParagraphAtY(int y) const {
    auto it = std::upper_bound(m_paras.begin(), m_paras.end(), y,
                               [](int v, const Paragraph& p) { return v < p.top; });
    return it == m_paras.begin() ? 0 : static_cast<size_t>(it - m_paras.begin()) - 1;
}

size_t ParagraphIndex::ByteOffset(long utf16) const {
    if (utf16 <= 0) return 0;
    auto it = std::upper_bound(m_paras.begin(), m_paras.end(), utf16,
                               [](long u, const Paragraph& p) { return u < p.u16Start; });
    const Paragraph& p = *(it - 1);  // the first paragraph starts at 0, so it is never begin()
    long local = utf16 - p.u16Start;
    if (local >= p.u16Length) return std::min(p.start + p.length, m_text.size());
    return p.start + Utf16ToByteOffset(m_text.substr(p.start, p.length), static_cast<int>(local));
}

long ParagraphIndex::Utf16Offset(size_t byte) const {
    if (byte >= m_text.size()) return Utf16Size();
    const Paragraph& p = m_paras[ParagraphAt(byte)];
    size_t local = std::min(byte - p.start, p.length);
    return p.u16Start + Utf16Length(m_text.substr(p.start, local));
}

void ParagraphIndex::Measure(size_t index) {
    m_paras[index].height = Layout(index).GetSize().cy;
}

CTextLayoutUI& ParagraphIndex::Layout(size_t index) {
    Paragraph& p = m_paras[index];
    if (!p.layout) {
        if (m_layoutCount >= kMaxLayouts) DropAllLayouts();
        p.layout = std::make_unique<CTextLayoutUI>(m_pManager, m_iFont, m_text.substr(p.start, p.length),
                                                   m_wrapWidth);
        ++m_layoutCount;
    }
    return *p.layout;
}

void ParagraphIndex::DropLayout(Paragraph& p) {
    if (!p.layout) return;
    p.layout.reset();
    --m_layoutCount;
}

void ParagraphIndex::DropAllLayouts() {
    if (m_layoutCount == 0) return;
    for (Paragraph& p : m_paras) DropLayout(p);
    m_layoutCount = 0;
}

RECT ParagraphIndex::CaretRect(size_t offset) {
    size_t i = ParagraphAt(offset);
    const Paragraph& p = m_paras[i];
    size_t local = std::min(offset - std::min(offset, p.start), p.length);
    RECT r = Layout(i).CaretRect(local);
    int top = m_paras[i].top;
    return RECT{r.left, r.top + top, r.right, r.bottom + top};
}

size_t ParagraphIndex::HitTest(int x, int y) {
    size_t i = ParagraphAtY(y);
    size_t local = Layout(i).HitTest(x, y - m_paras[i].top);
    return m_paras[i].start + local;
}

std::vector<RECT> ParagraphIndex::RangeRects(size_t from, size_t to, int top, int bottom) {
    std::vector<RECT> rects;
    if (from >= to) return rects;
    for (size_t i = std::max(ParagraphAt(from), ParagraphAtY(top));
         i < m_paras.size() && m_paras[i].start <= to && m_paras[i].top < bottom; ++i) {
        size_t start = m_paras[i].start, length = m_paras[i].length;
        size_t a = from > start ? from - start : 0, b = std::min(to - start, length);
        if (a >= b) continue;
        int y = m_paras[i].top;
        for (RECT r : Layout(i).RangeRects(a, b))
            rects.push_back(RECT{r.left, r.top + y, r.right, r.bottom + y});
    }
    return rects;
}

void ParagraphIndex::Draw(HDC hDC, int x, int y, int top, int bottom, DWORD color) {
    for (size_t i = ParagraphAtY(top); i < m_paras.size() && m_paras[i].top < bottom; ++i)
        Layout(i).Draw(hDC, x, y + m_paras[i].top, color);
}

}  // namespace textedit
}  // namespace DuiLib
