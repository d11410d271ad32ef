// Drawing with cairo and text with pango. Font families fall back to the CJK font, so Chinese
// text shows whatever family a skin names.
#include "ui/render.h"

#include <SDL.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <string>

#include "ui/paint_manager.h"

namespace DuiLib {

namespace {

const char* kFallbackFamily = "WenQuanYi Micro Hei";

// hDC must not be null here. Code that only measures has to stay away from this function.
cairo_t* Cr(HDC hDC) {
    return static_cast<cairo_t*>(hDC->GetCairo());
}

// Colours are 0xAARRGGBB: 0x80FF0000 gives red 1.0, green and blue 0, and alpha 128/255, about
// 0.5.
void SetColor(cairo_t* cr, DWORD color) {
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                          (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
}

// A 1x1 surface for measuring text without a window (UI thread only, made once).
cairo_t* MeasureContext() {
    static cairo_t* cr = [] {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* c = cairo_create(s);
        // The context holds its own reference to the surface, so this only drops the local one.
        cairo_surface_destroy(s);
        return c;
    }();
    return cr;
}

// Font descriptions by family, size and style, made once (UI thread only).
const PangoFontDescription* FontFor(CPaintManagerUI* pm, int iFont) {
    // The cache owns the descriptions and never frees them. Callers must not free them either, and
    // CachedLineLayout relies on their addresses staying unique, because it uses them in its keys.
    static std::map<std::string, PangoFontDescription*> cache;
    TFontInfo fallback;
    fallback.sFontName = kFallbackFamily;
    // A negative font id means the manager's default font. Without a manager the local fallback is
    // used.
    const TFontInfo* f = pm ? (iFont >= 0 ? pm->GetFontInfo(iFont) : pm->GetDefaultFontInfo()) : &fallback;
    // The key is built from the font's values and not from its id, so managers share entries and a
    // font redefined through AddFont gets a fresh description. Underline is left out because a
    // pango description cannot hold it; DrawText adds it as an attribute.
    std::string key =
        f->sFontName + "|" + std::to_string(f->iSize) + (f->bBold ? "b" : "") + (f->bItalic ? "i" : "");
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // Pango takes a comma-separated family list and goes to the next family for glyphs the first
    // one lacks, so "Arial" becomes "Arial,WenQuanYi Micro Hei".
    std::string family =
        f->sFontName.empty() ? std::string(kFallbackFamily) : f->sFontName + "," + kFallbackFamily;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, family.c_str());
    // An absolute size is in device units and not in points, so the result does not depend on the
    // screen resolution. Size 12 is passed as 12 * 1024 = 12288 pango units.
    pango_font_description_set_absolute_size(d, std::max(1, f->iSize) * PANGO_SCALE);
    if (f->bBold) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
    if (f->bItalic) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
    cache.emplace(key, d);
    return d;
}

// One text context for every layout: making a context per text is the costly part of pango.
PangoContext* SharedContext() {
    static PangoContext* ctx = pango_cairo_create_context(MeasureContext());
    return ctx;
}

bool FontUnderlined(CPaintManagerUI* pm, int iFont) {
    if (!pm) return false;
    const TFontInfo* f = iFont >= 0 ? pm->GetFontInfo(iFont) : pm->GetDefaultFontInfo();
    return f->bUnderline;
}

PangoLayout* MakeLayout(cairo_t* /*cr*/, CPaintManagerUI* pm, int iFont, UINT uStyle, int width) {
    // The layout is built on the shared context whatever cairo context is passed in, so a text
    // measures the same as it is later drawn. The caller owns the returned layout.
    PangoLayout* layout = pango_layout_new(SharedContext());
    pango_layout_set_font_description(layout, FontFor(pm, iFont));
    if (uStyle & DT_SINGLELINE) pango_layout_set_single_paragraph_mode(layout, TRUE);
    // Word break wins over the ellipsis when both are set. A width of zero or less sets no limit
    // at all, so the text neither wraps nor is shortened.
    if ((uStyle & DT_WORDBREAK) && width > 0) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        // Breaks between words where possible and inside a word only when it is too long for a
        // line by itself.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    } else if ((uStyle & DT_END_ELLIPSIS) && width > 0) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    // Alignment inside the layout is set only for wrapped text. Unwrapped text is placed as one
    // block by ShowLayout, and doing both would shift it twice.
    if (width > 0 && (uStyle & DT_WORDBREAK)) {
        pango_layout_set_alignment(layout, (uStyle & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                           : (uStyle & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                                 : PANGO_ALIGN_LEFT);
    }
    return layout;
}

// Laid-out short one-line texts by font, style and text: list cells repeat the same few texts,
// and shaping is the costly part of drawing them (UI thread only; emptied when it grows large).
PangoLayout* CachedLineLayout(CPaintManagerUI* pm, int iFont, UINT uStyle, int width, const char* text) {
    static std::map<std::string, PangoLayout*> cache;
    const PangoFontDescription* font = FontFor(pm, iFont);
    // The key holds the raw bytes of the font pointer and the style, then the width if it matters,
    // then the text. The fixed-size fields come first, so the variable text at the end cannot be
    // confused with them.
    std::string key(reinterpret_cast<const char*>(&font), sizeof font);
    key.append(reinterpret_cast<const char*>(&uStyle), sizeof uStyle);
    // Width changes the layout only when the text may be shortened, since DrawText sends no
    // word-break text here. Leaving it out otherwise lets cells of different widths share one
    // entry.
    if (uStyle & DT_END_ELLIPSIS) key.append(reinterpret_cast<const char*>(&width), sizeof width);
    key += text;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // The whole cache is dropped at once, which frees every layout handed out before. A returned
    // layout is therefore for immediate use only and must not be kept or unreferenced by the
    // caller.
    if (cache.size() >= 8192) {
        for (auto& e : cache) g_object_unref(e.second);
        cache.clear();
    }
    // No cairo context is needed, because MakeLayout does not use that argument.
    PangoLayout* layout = MakeLayout(nullptr, pm, iFont, uStyle, width);
    pango_layout_set_text(layout, text, -1);
    cache.emplace(key, layout);
    return layout;
}

void ShowLayout(HDC hDC, PangoLayout* layout, RECT& rc, DWORD color, UINT uStyle) {
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    // Measuring only writes the size into rc and returns before hDC is used, which is why hDC may
    // be null in this mode.
    if (uStyle & DT_CALCRECT) {
        rc.right = rc.left + w;
        rc.bottom = rc.top + h;
        return;
    }
    int x = rc.left, y = rc.top;
    // Pango returns -1 for a layout without a width. Wrapped lines are already aligned within
    // their width, so the block itself starts at rc.left.
    bool wrapped = pango_layout_get_width(layout) > 0 && (uStyle & DT_WORDBREAK);
    if (!wrapped) {
        // For a rectangle from 10 to 110 and a text 40 wide, centring gives x = 10 + (100 - 40) /
        // 2 = 40.
        if (uStyle & DT_CENTER)
            x = rc.left + (rc.right - rc.left - w) / 2;
        else if (uStyle & DT_RIGHT)
            x = rc.right - w;
    }
    // A text taller than the rectangle gets a y above rc.top when centred, and the clip below cuts
    // it off evenly at both ends.
    if (uStyle & DT_VCENTER)
        y = rc.top + (rc.bottom - rc.top - h) / 2;
    else if (uStyle & DT_BOTTOM)
        y = rc.bottom - h;
    cairo_t* cr = Cr(hDC);
    // Save and restore keep the clip and the colour from reaching whatever is drawn next.
    cairo_save(cr);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_clip(cr);
    // Colour 0 stands for opaque black here, not for transparent, so callers can pass 0 for "no
    // colour given".
    SetColor(cr, color ? color : 0xFF000000);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

// Plain text goes through pango's markup parser later, so the characters with a meaning there are
// replaced by entities. An entity already present in the source text is therefore shown literally.
void EscapeInto(std::string& out, const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char c = p[i];
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
}

// The kit's markup into pango markup; unknown tags are dropped.
std::string HtmlToMarkup(const char* text) {
    std::string out;
    // A stack of the pango tags written so far and not yet closed. It keeps the output properly
    // nested, which the pango parser insists on.
    std::vector<std::string> open;
    const char* p = text ? text : "";
    while (*p) {
        const char* lt = strchr(p, '<');
        if (!lt) {
            EscapeInto(out, p, strlen(p));
            break;
        }
        EscapeInto(out, p, static_cast<size_t>(lt - p));
        const char* gt = strchr(lt, '>');
        // An opening bracket without a closing one is ordinary text, so the rest of the string is
        // shown as it stands.
        if (!gt) {
            EscapeInto(out, lt, strlen(lt));
            break;
        }
        std::string tag(lt + 1, gt);
        p = gt + 1;
        bool closing = !tag.empty() && tag[0] == '/';
        std::string name = closing ? tag.substr(1) : tag;
        // Only the first letter selects the kind of tag, in either case. An empty tag gives 0 and
        // matches none of the branches that open something.
        char kind = name.empty() ? 0 : static_cast<char>(tolower(name[0]));
        if (kind == 'n' && name.size() == 1) {
            out += "\n";
        } else if (!closing && (kind == 'b' || kind == 'i' || kind == 'u') && name.size() == 1) {
            out += std::string("<") + kind + ">";
            open.push_back(std::string(1, kind));
        } else if (!closing && kind == 'c' && (name.size() == 1 || name[1] == ' ')) {
            // The colour text starts after the letter and the space, at index 2. A tag without a
            // value passes an empty string to ParseColor.
            DWORD color = ParseColor(name.size() > 1 ? name.c_str() + 2 : "");
            char span[64];
            // The alpha byte is masked off, since the foreground attribute takes only RGB:
            // 0xFF3366CC is written as #3366CC.
            snprintf(span, sizeof span, "<span foreground=\"#%06X\">",
                     static_cast<unsigned>(color & 0xFFFFFF));
            out += span;
            open.push_back("span");
        } else if (closing && !open.empty() &&
                   ((kind == 'c' && open.back() == "span") || open.back() == std::string(1, kind))) {
            // Reached only if the closing tag fits the innermost open one, where the letter c
            // stands for a span. A closing tag out of order is dropped, so "b, i, /b, /i" loses
            // its /b, closes the i, and leaves the b to the loop at the end.
            out += "</" + open.back() + ">";
            open.pop_back();
        }
    }
    // Tags left open are closed from the innermost outwards. Otherwise the parser would reject the
    // whole string.
    while (!open.empty()) {
        out += "</" + open.back() + ">";
        open.pop_back();
    }
    return out;
}

// ---- Images ----

struct ImageCache {
    std::map<std::string, cairo_surface_t*> images;  // NULL: could not be loaded
    ~ImageCache() {
        for (auto& i : images)
            if (i.second) cairo_surface_destroy(i.second);
    }
};
ImageCache& Images() {
    static ImageCache cache;  // UI thread only
    return cache;
}

cairo_surface_t* LoadBmp(const std::string& path, DWORD mask) {
    SDL_Surface* raw = SDL_LoadBMP(path.c_str());
    if (!raw) return nullptr;
    // This SDL format and cairo's ARGB32 both store a pixel as one native 32-bit word with alpha
    // in the top byte, so the pixels can be copied word by word.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!argb) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, argb->w, argb->h);
    // Cairo requires a flush before its pixel memory is written directly, and mark_dirty
    // afterwards so that it notices the change.
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    SDL_LockSurface(argb);
    // Rows are addressed by byte offsets with each surface's own pitch, as either one may pad its
    // rows.
    for (int y = 0; y < argb->h; ++y) {
        auto* src = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(argb->pixels) +
                                                      y * argb->pitch);
        auto* out = reinterpret_cast<uint32_t*>(dst + y * stride);
        for (int x = 0; x < argb->w; ++x) {
            // Alpha is forced to opaque, so whatever the file holds in that byte is ignored. Cairo
            // expects premultiplied colours, and for opaque pixels these equal the plain ones.
            uint32_t px = src[x] | 0xFF000000u;
            // The mask colour becomes fully transparent and is compared without its alpha: with
            // mask 0xFFFF00FF each pixel of colour FF00FF turns into 0. A mask of 0 means none,
            // while opaque black, 0xFF000000, does mask black pixels.
            out[x] = (mask && (px & 0xFFFFFF) == (mask & 0xFFFFFF)) ? 0 : px;
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    cairo_surface_mark_dirty(s);
    return s;
}

// The result belongs to the cache, so callers must not destroy it. The mask is part of the key
// because the same bitmap with another mask has other pixels. The mask is applied to bitmaps only;
// a PNG brings its own transparency.
cairo_surface_t* LoadImage(const std::string& file, DWORD mask) {
    std::string path = CPaintManagerUI::ResolveResourceFile(file.c_str());
    std::string key = path + "|" + std::to_string(mask);
    auto& cache = Images().images;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    cairo_surface_t* s = nullptr;
    std::string lower = path;
    for (auto& c : lower) c = static_cast<char>(tolower(c));
    // The extension alone decides, ignoring case, and everything that does not end in .png is read
    // as a bitmap.
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".png") == 0) {
        s = cairo_image_surface_create_from_png(path.c_str());
        // A failed load yields an error surface and not null. It is released and replaced by null,
        // the form callers test for.
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            s = nullptr;
        }
    } else {
        s = LoadBmp(path, mask);
    }
    // Failures are stored as well, so a missing file is not looked for again at every paint. It
    // gets another try only after FreeImageCache.
    cache[key] = s;
    return s;
}

// Reads name='value' pairs of an image description.
std::map<std::string, std::string> ParseImageAttrs(const char* text) {
    // For file='a.png' corner='2,2,2,2' the map gets two entries, with the quotes removed. Parsing
    // stops at the first malformed pair and keeps those read before it. A name that occurs twice
    // keeps its last value.
    std::map<std::string, std::string> attrs;
    const char* p = text;
    while (*p) {
        while (*p == ' ') ++p;
        const char* nameStart = p;
        while (*p && *p != '=') ++p;
        if (!*p) break;
        std::string name(nameStart, p);
        ++p;
        char quote = *p;
        if (quote != '\'' && quote != '"') break;
        ++p;
        const char* valueStart = p;
        while (*p && *p != quote) ++p;
        attrs[name] = std::string(valueStart, p);
        // Steps over the closing quote. If the quote is missing, the value has taken the rest of
        // the string and the loop ends.
        if (*p) ++p;
    }
    return attrs;
}

void DrawPart(cairo_t* cr, cairo_surface_t* img, const RECT& src, const RECT& dst) {
    int sw = src.right - src.left, sh = src.bottom - src.top;
    int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    // Empty parts are normal, for example when an image has no corners. Returning here also keeps
    // the scale below from dividing by zero.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.left, dst.top, dw, dh);
    // cairo_paint fills everything inside the clip, so without it the neighbouring areas of the
    // image would be drawn around this part.
    cairo_clip(cr);
    // After the move and the scale, one unit is one source pixel, and the negative offset puts the
    // part's top left corner on that of dst. A part 10 wide drawn 30 wide is scaled by 3, so
    // source column src.left + 5 lands 15 pixels from dst.left.
    cairo_translate(cr, dst.left, dst.top);
    cairo_scale(cr, static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
    cairo_set_source_surface(cr, img, -src.left, -src.top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

// Each PushClip needs its PopClip, since they wrap cairo's save and restore. Clips intersect, so a
// nested one can only make the visible area smaller.
void CPaintContext::PushClip(const RECT& rc) {
    cairo_t* cr = static_cast<cairo_t*>(m_cairo);
    cairo_save(cr);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_clip(cr);
}

void CPaintContext::PopClip() {
    cairo_restore(static_cast<cairo_t*>(m_cairo));
}

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color) {
    // A colour without alpha would leave no trace, so a skin colour of 0 works as "no fill".
    if ((color >> 24) == 0) return;
    cairo_t* cr = Cr(hDC);
    SetColor(cr, color);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_fill(cr);
}

void CRenderEngine::DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond, bool bVertical) {
    cairo_t* cr = Cr(hDC);
    // The gradient line runs across the rectangle in its own coordinates, so the first colour lies
    // on the top or left edge and the second on the opposite one. Alpha is blended too, which
    // allows fades.
    cairo_pattern_t* p = bVertical ? cairo_pattern_create_linear(0, rc.top, 0, rc.bottom)
                                   : cairo_pattern_create_linear(rc.left, 0, rc.right, 0);
    auto stop = [&](double at, DWORD c) {
        cairo_pattern_add_color_stop_rgba(p, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                          (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
    };
    stop(0, dwFirst);
    stop(1, dwSecond);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_fill(cr);
    // The context took its own reference when the source was set, so this releases only the local
    // one.
    cairo_pattern_destroy(p);
}

void CRenderEngine::DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor) {
    cairo_t* cr = Cr(hDC);
    SetColor(cr, dwPenColor);
    cairo_set_line_width(cr, nSize);
    // The rectangle is used as two end points. Half a pixel is added because cairo's whole
    // coordinates lie between pixels; a horizontal line of width 1 would otherwise smear over two
    // rows.
    cairo_move_to(cr, rc.left + 0.5, rc.top + 0.5);
    cairo_line_to(cr, rc.right + 0.5, rc.bottom + 0.5);
    cairo_stroke(cr);
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor) {
    if (nSize <= 0) return;
    cairo_t* cr = Cr(hDC);
    SetColor(cr, dwPenColor);
    cairo_set_line_width(cr, nSize);
    // A stroke extends to both sides of its path, so the path is moved inwards by half the pen
    // width. For a rectangle from 0 to 100 and width 2, the path runs from 1 to 99 and the ink
    // covers exactly 0 to 100.
    double half = nSize / 2.0;
    cairo_rectangle(cr, rc.left + half, rc.top + half, rc.right - rc.left - nSize,
                    rc.bottom - rc.top - nSize);
    cairo_stroke(cr);
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int nSize, int width, int height,
                                  DWORD dwPenColor) {
    cairo_t* cr = Cr(hDC);
    // One radius serves all corners: half of the smaller of width and height, and at least 0.5.
    // Width 10 and height 6 give 3.
    double r = std::max(1, std::min(width, height)) / 2.0;
    double half = nSize / 2.0;
    double x = rc.left + half, y = rc.top + half, w = rc.right - rc.left - nSize,
           h = rc.bottom - rc.top - nSize;
    // Starts without a current point, so no line is drawn from an earlier position to the first
    // arc. The arcs go clockwise from the top right, and cairo joins them with the straight edges.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
    cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
    SetColor(cr, dwPenColor);
    cairo_set_line_width(cr, nSize);
    cairo_stroke(cr);
}

// Draws the text, or with DT_CALCRECT only writes its size into rc. Without that flag rc is left
// unchanged.
void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                             DWORD dwTextColor, int iFont, UINT uStyle) {
    if (!pstrText) return;
    cairo_t* cr = (uStyle & DT_CALCRECT) || !hDC ? MeasureContext() : Cr(hDC);
    bool underlined = FontUnderlined(pManager, iFont);
    // Short single lines take the cached path. The limit is 64 bytes of UTF-8, which is 21 Chinese
    // characters of three bytes each. Underlined text stays out because the cache key does not
    // record the underline.
    if ((uStyle & DT_SINGLELINE) && !(uStyle & DT_WORDBREAK) && !underlined && strlen(pstrText) <= 64) {
        // The measuring flag is removed from the style, so measuring and then drawing the same
        // text uses one cache entry.
        PangoLayout* cached =
            CachedLineLayout(pManager, iFont, uStyle & ~DT_CALCRECT, rc.right - rc.left, pstrText);
        if (hDC || (uStyle & DT_CALCRECT)) ShowLayout(hDC, cached, rc, dwTextColor, uStyle);
        return;
    }
    PangoLayout* layout = MakeLayout(cr, pManager, iFont, uStyle, rc.right - rc.left);
    pango_layout_set_text(layout, pstrText, -1);
    if (underlined) {
        PangoAttrList* attrs = pango_attr_list_new();
        // A new attribute covers the whole text by default, so no range has to be set. The list
        // takes over the attribute, and the layout keeps its own reference to the list.
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    if (hDC || (uStyle & DT_CALCRECT)) ShowLayout(hDC, layout, rc, dwTextColor, uStyle);
    g_object_unref(layout);
}

void CRenderEngine::DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                                 DWORD dwTextColor, int iFont, UINT uStyle) {
    if (!pstrText) return;
    cairo_t* cr = (uStyle & DT_CALCRECT) || !hDC ? MeasureContext() : Cr(hDC);
    // The single-line flag is dropped, because it would make pango show the line breaks from the n
    // tags as a character instead of starting a new line.
    PangoLayout* layout = MakeLayout(cr, pManager, iFont, uStyle & ~DT_SINGLELINE, rc.right - rc.left);
    std::string markup = HtmlToMarkup(pstrText);
    // The markup is tried out first, since setting invalid markup on a layout only logs a warning
    // and shows nothing useful. If it does not parse, the source text is shown with its tags.
    if (!pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr))
        pango_layout_set_text(layout, pstrText, -1);
    else
        pango_layout_set_markup(layout, markup.c_str(), -1);
    if (hDC || (uStyle & DT_CALCRECT)) ShowLayout(hDC, layout, rc, dwTextColor, uStyle);
    g_object_unref(layout);
}

SIZE CRenderEngine::GetTextSize(CPaintManagerUI* pManager, LPCTSTR pstrText, int iFont, UINT uStyle,
                                int width) {
    RECT rc{0, 0, width, 0};
    // Null text becomes an empty one. DrawText returns at once on null, and the width passed in
    // would then come back as if it were the text's size.
    DrawText(nullptr, pManager, rc, pstrText ? pstrText : "", 0, iFont, (uStyle | DT_CALCRECT));
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* /*pManager*/, const RECT& rcItem,
                                    const RECT& rcPaint, LPCTSTR pStrImage, LPCTSTR pStrModify) {
    if (!pStrImage || !*pStrImage) return false;
    std::string file;
    std::map<std::string, std::string> attrs;
    // An equals sign marks a description with attributes; anything else is taken as a bare file
    // name.
    if (strchr(pStrImage, '=')) {
        attrs = ParseImageAttrs(pStrImage);
        file = attrs["file"];
    } else {
        file = pStrImage;
    }
    if (pStrModify)
        for (auto& kv : ParseImageAttrs(pStrModify)) attrs[kv.first] = kv.second;
    if (file.empty()) return false;
    DWORD mask = attrs.count("mask") ? ParseColor(attrs["mask"].c_str()) : 0;
    cairo_surface_t* img = LoadImage(file, mask);
    if (!img) return false;
    RECT src{0, 0, cairo_image_surface_get_width(img), cairo_image_surface_get_height(img)};
    if (attrs.count("source")) src = ParseRect(attrs["source"].c_str());
    RECT dst = rcItem;
    // dest is relative to the item: with an item at 100,50 a dest of 5,5,25,25 is drawn at 105,55
    // to 125,75.
    if (attrs.count("dest")) {
        RECT d = ParseRect(attrs["dest"].c_str());
        dst = RECT{rcItem.left + d.left, rcItem.top + d.top, rcItem.left + d.right, rcItem.top + d.bottom};
    }
    // The four numbers are the widths of the fixed left, top, right and bottom borders, not a
    // rectangle within the image.
    RECT corner = attrs.count("corner") ? ParseRect(attrs["corner"].c_str()) : RECT{0, 0, 0, 0};
    cairo_t* cr = Cr(hDC);
    cairo_save(cr);
    cairo_rectangle(cr, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left,
                    rcPaint.bottom - rcPaint.top);
    cairo_clip(cr);
    // Nine parts: the corners keep their size, edges and centre stretch.
    int sx[4] = {src.left, src.left + corner.left, src.right - corner.right, src.right};
    int sy[4] = {src.top, src.top + corner.top, src.bottom - corner.bottom, src.bottom};
    // For a target from 0 to 100 with borders of 10, the cuts are 0, 10, 90 and 100, so only the
    // middle 80 stretch. Without corners the outer strips are empty, DrawPart skips them, and the
    // centre part draws the whole image.
    int dx[4] = {dst.left, dst.left + corner.left, dst.right - corner.right, dst.right};
    int dy[4] = {dst.top, dst.top + corner.top, dst.bottom - corner.bottom, dst.bottom};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            DrawPart(cr, img, RECT{sx[i], sy[j], sx[i + 1], sy[j + 1]},
                     RECT{dx[i], dy[j], dx[i + 1], dy[j + 1]});
    cairo_restore(cr);
    return true;
}

// Also forgets failed loads, so each image is read from disk again when it is next needed. Surface
// pointers from LoadImage are invalid after this call.
void CRenderEngine::FreeImageCache() {
    auto& cache = Images().images;
    for (auto& i : cache)
        if (i.second) cairo_surface_destroy(i.second);
    cache.clear();
}

// ---- Text layout for edits ----

CTextLayoutUI::CTextLayoutUI(CPaintManagerUI* pManager, int iFont, const std::string& text, int wrapWidth) {
    PangoLayout* layout =
        MakeLayout(MeasureContext(), pManager, iFont, wrapWidth > 0 ? DT_WORDBREAK : 0, wrapWidth);
    // The length is passed in bytes. Offsets in the other methods are byte positions in this text
    // too, not character counts.
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    m_layout = layout;
}

CTextLayoutUI::~CTextLayoutUI() {
    g_object_unref(static_cast<PangoLayout*>(m_layout));
}

SIZE CTextLayoutUI::GetSize() const {
    int w = 0, h = 0;
    pango_layout_get_pixel_size(static_cast<PangoLayout*>(m_layout), &w, &h);
    return SIZE{w, h};
}

int CTextLayoutUI::GetUnknownGlyphCount() const {
    return pango_layout_get_unknown_glyphs_count(static_cast<PangoLayout*>(m_layout));
}

// Measures the first line only. Even an empty text has one, so the height is usable for an empty
// edit, and it is never less than 1.
int CTextLayoutUI::GetLineHeight() const {
    PangoLayoutIter* it = pango_layout_get_iter(static_cast<PangoLayout*>(m_layout));
    int y0 = 0, y1 = 0;
    pango_layout_iter_get_line_yrange(it, &y0, &y1);
    pango_layout_iter_free(it);
    return std::max(1, (y1 - y0) / PANGO_SCALE);
}

// Converts pango units to pixels and gives a caret one pixel wide at the leading edge of the
// character at offset. An offset equal to the text length gives the position after the last
// character.
RECT CTextLayoutUI::CaretRect(size_t offset) const {
    PangoRectangle pos;
    pango_layout_index_to_pos(static_cast<PangoLayout*>(m_layout), static_cast<int>(offset), &pos);
    int x = pos.x / PANGO_SCALE, y = pos.y / PANGO_SCALE;
    int h = std::max(1, pos.height / PANGO_SCALE);
    return RECT{x, y, x + 1, y + h};
}

// Returns the caret position nearest to the point as a byte offset. Pango also gives the closest
// index for points outside the text.
size_t CTextLayoutUI::HitTest(int x, int y) const {
    auto* layout = static_cast<PangoLayout*>(m_layout);
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, x * PANGO_SCALE, y * PANGO_SCALE, &index, &trailing);
    const char* text = pango_layout_get_text(layout);
    const char* p = text + index;
    // A hit on the far half of a character belongs behind it. Stepping by whole UTF-8 characters
    // keeps the offset out of the middle of one: the right half of a three-byte character at 0
    // gives 3.
    for (int i = 0; i < trailing && *p; ++i) p = g_utf8_next_char(p);
    return static_cast<size_t>(p - text);
}

// The range includes from and excludes to. Each line it touches adds at least one rectangle of the
// full line height, and an empty range gives none.
std::vector<RECT> CTextLayoutUI::RangeRects(size_t from, size_t to) const {
    std::vector<RECT> rects;
    if (from >= to) return rects;
    PangoLayoutIter* it = pango_layout_get_iter(static_cast<PangoLayout*>(m_layout));
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        int start = line->start_index, end = line->start_index + line->length;
        // The range is cut down to the current line: for a line over bytes 10 to 20 and a range
        // from 15 to 40, this line covers 15 to 20 and later lines take the rest.
        int a = std::max(start, static_cast<int>(from)), b = std::min(end, static_cast<int>(to));
        if (a < b) {
            int y0 = 0, y1 = 0;
            pango_layout_iter_get_line_yrange(it, &y0, &y1);
            int* ranges = nullptr;
            int n = 0;
            // A line that mixes writing directions can need several separate stretches for one
            // range, so pango returns an array of start and end pairs, which must be freed with
            // g_free.
            pango_layout_line_get_x_ranges(line, a, b, &ranges, &n);
            for (int i = 0; i < n; ++i)
                rects.push_back(RECT{ranges[2 * i] / PANGO_SCALE, y0 / PANGO_SCALE,
                                     ranges[2 * i + 1] / PANGO_SCALE, y1 / PANGO_SCALE});
            g_free(ranges);
        }
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return rects;
}

// Sets no clip of its own, unlike ShowLayout, so text beyond the edit's area has to be cut off by
// a clip already in place. As there, colour 0 means opaque black.
void CTextLayoutUI::Draw(HDC hDC, int x, int y, DWORD color) const {
    cairo_t* cr = Cr(hDC);
    auto* layout = static_cast<PangoLayout*>(m_layout);
    cairo_save(cr);
    SetColor(cr, color ? color : 0xFF000000);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

}  // namespace DuiLib
