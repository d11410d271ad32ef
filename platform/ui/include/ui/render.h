#pragma once
// Drawing for the kit: a paint context over a cairo surface, text through pango (with a CJK
// font), colours as 0xAARRGGBB. The same text layout measures text without a window.
#include "ui/base.h"

namespace DuiLib {

class CPaintContext {
  public:
    // `cairo` is a cairo_t*; the context does not own it.
    CPaintContext(void* cairo, CPaintManagerUI* pManager) : m_cairo(cairo), m_pManager(pManager) {}
    void* GetCairo() const { return m_cairo; }
    CPaintManagerUI* GetManager() const { return m_pManager; }
    // Restricts drawing to the rectangle until the matching PopClip.
    void PushClip(const RECT& rc);
    void PopClip();

  private:
    void* m_cairo;
    CPaintManagerUI* m_pManager;
};

// Keeps a clip for the life of a scope.
class CRenderClip {
  public:
    CRenderClip(HDC hDC, const RECT& rc) : m_hDC(hDC) { m_hDC->PushClip(rc); }
    ~CRenderClip() { m_hDC->PopClip(); }
    CRenderClip(const CRenderClip&) = delete;
    CRenderClip& operator=(const CRenderClip&) = delete;

  private:
    HDC m_hDC;
};

class CRenderEngine {
  public:
    static void DrawColor(HDC hDC, const RECT& rc, DWORD color);
    static void DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond, bool bVertical);
    static void DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor);
    static void DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor);
    static void DrawRoundRect(HDC hDC, const RECT& rc, int nSize, int width, int height, DWORD dwPenColor);
    // Plain text in the rectangle with DT_* alignment; DT_CALCRECT only measures and writes
    // the text's rectangle back into rc.
    static void DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText, DWORD dwTextColor,
                         int iFont, UINT uStyle);
    // Text with the kit's markup: <b>, <i>, <u>, <c #AARRGGBB>, <n> (line break); other tags are
    // left out.
    static void DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                             DWORD dwTextColor, int iFont, UINT uStyle);
    // Draws an image description into rcItem; false when the image cannot be loaded.
    static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                LPCTSTR pStrImage, LPCTSTR pStrModify = nullptr);
    // The size of a text in a font (width limit for wrapped text, 0: one line).
    static SIZE GetTextSize(CPaintManagerUI* pManager, LPCTSTR pstrText, int iFont, UINT uStyle,
                            int width = 0);
    // Forgets cached images (after skin files change).
    static void FreeImageCache();
};

// Caret and hit positions of a text laid out in a font, for the edits (byte offsets).
class CTextLayoutUI {
  public:
    CTextLayoutUI(CPaintManagerUI* pManager, int iFont, const std::string& text, int wrapWidth);
    ~CTextLayoutUI();
    CTextLayoutUI(const CTextLayoutUI&) = delete;
    CTextLayoutUI& operator=(const CTextLayoutUI&) = delete;
    SIZE GetSize() const;
    int GetLineHeight() const;
    // The caret rectangle (x, top, bottom) at a byte offset.
    RECT CaretRect(size_t offset) const;
    // The byte offset nearest a point.
    size_t HitTest(int x, int y) const;
    // The rectangles covering bytes [from, to) (one per line).
    std::vector<RECT> RangeRects(size_t from, size_t to) const;
    // Draws the text with its top-left at (x, y).
    void Draw(HDC hDC, int x, int y, DWORD color) const;
    // Characters no installed font could show (drawn as boxes); 0 when every one found a font.
    int GetUnknownGlyphCount() const;

  private:
    void* m_layout;  // PangoLayout*
};

}  // namespace DuiLib
