#pragma once
// Editing helpers shared by the edit and the rich edit: UTF-8 stepping and clipboard access.
#include <stddef.h>
#include <stdint.h>

#include <string>

namespace DuiLib {
namespace textedit {

// The offset of the previous / next code point boundary.
size_t PrevChar(const std::string& text, size_t offset);
size_t NextChar(const std::string& text, size_t offset);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, uint32_t cp);
// Cuts a text to at most `units` UTF-16 units (at a character boundary).
void LimitUtf16(std::string& text, long units);
// The desktop clipboard while the screen is up; "" / nothing otherwise.
std::string ClipboardText();
void SetClipboardText(const std::string& text);

}  // namespace textedit
}  // namespace DuiLib

#include <memory>
#include <vector>

#include "ui/base.h"

namespace DuiLib {
class CTextLayoutUI;

namespace textedit {

// A multi-line text cut into paragraphs at its CR line ends, each with its byte and UTF-16 start
// and its measured height. Edits re-measure only the paragraphs they touch, so positions, the text
// height and painting cost the same for a long text as for a short one. Text layouts are made
// for the paragraphs in use and kept up to a bound. Coordinates are relative to the text's top-left.
class ParagraphIndex {
  public:
    // `text` is the owner's text; it must outlive the index and be told of every change.
    explicit ParagraphIndex(const std::string& text);
    ~ParagraphIndex();
    ParagraphIndex(const ParagraphIndex&) = delete;
    ParagraphIndex& operator=(const ParagraphIndex&) = delete;

    // Font and wrap width (0: no wrap) to measure with; a change re-measures every paragraph.
    void SetFormat(CPaintManagerUI* pManager, int iFont, int wrapWidth);
    // Forgets the measurements (the next SetFormat measures again).
    void InvalidateFormat();
    // The text was replaced wholesale.
    void Reset();
    // Bytes [from, from + removed) of the old text became `inserted` bytes at `from`.
    void Replace(size_t from, size_t removed, size_t inserted);

    long Utf16Size() const;
    int Height() const;
    size_t ByteOffset(long utf16) const;  // past the end: the text's size
    long Utf16Offset(size_t byte) const;

    RECT CaretRect(size_t offset);
    size_t HitTest(int x, int y);
    // Rectangles of bytes [from, to) on the paragraphs meeting rows [top, bottom).
    std::vector<RECT> RangeRects(size_t from, size_t to, int top, int bottom);
    // Draws the paragraphs meeting rows [top, bottom) with the text's top-left at (x, y).
    void Draw(HDC hDC, int x, int y, int top, int bottom, DWORD color);

    size_t ParagraphCount() const { return m_paras.size(); }

  private:
    struct Paragraph {
        size_t start = 0;   // byte offset
        size_t length = 0;  // bytes, without the CR
        long u16Start = 0;
        long u16Length = 0;
        int top = 0;
        int height = 0;
        std::unique_ptr<CTextLayoutUI> layout;
    };
    size_t ParagraphAt(size_t byte) const;
    size_t ParagraphAtY(int y) const;
    void InsertParagraphs(size_t at, size_t begin, size_t end);
    void Measure(size_t index);
    CTextLayoutUI& Layout(size_t index);
    void DropLayout(Paragraph& p);
    void DropAllLayouts();
    void Restack(size_t from);

    const std::string& m_text;
    std::vector<Paragraph> m_paras;
    CPaintManagerUI* m_pManager = nullptr;
    int m_iFont = -1;
    int m_wrapWidth = 0;
    std::string m_fontKey;
    bool m_measured = false;  // heights match the format
    size_t m_layoutCount = 0;
};

}  // namespace textedit
}  // namespace DuiLib
