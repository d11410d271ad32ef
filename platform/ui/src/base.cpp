// Strings, rectangles, delegates and text helpers of the kit.
#include "ui/base.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

namespace DuiLib {

// A null source empties the string. A negative length copies up to the terminator; otherwise at
// most length bytes are taken, fewer when a terminator comes first, so a buffer without one is
// fine as long as length fits it.
void CDuiString::Assign(const char* s, int length) {
    if (!s) {
        clear();
        return;
    }
    if (length < 0)
        assign(s);
    else
        assign(s, strnlen(s, static_cast<size_t>(length)));
}

int CDuiString::CompareNoCase(const char* s) const {
    return StrCmpNoCase(c_str(), s);
}

void CDuiString::MakeLower() {
    // Touches ASCII letters only, so the bytes of multi-byte UTF-8 characters pass unchanged
    // whatever the locale.
    for (auto& c : *this)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

void CDuiString::MakeUpper() {
    for (auto& c : *this)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

int CDuiString::Find(const char* s, int start) const {
    // A start equal to the size is allowed; only an empty search text can be found there.
    if (!s || start < 0 || static_cast<size_t>(start) > size()) return -1;
    size_t p = find(s, static_cast<size_t>(start));
    return p == npos ? -1 : static_cast<int>(p);
}

// Counts in bytes. A negative pos means 0 and a negative n means the rest: on "abcd", Mid(2, -1)
// gives "cd".
CDuiString CDuiString::Mid(int pos, int n) const {
    if (pos < 0) pos = 0;
    if (static_cast<size_t>(pos) >= size()) return CDuiString();
    return CDuiString(substr(static_cast<size_t>(pos), n < 0 ? npos : static_cast<size_t>(n)));
}

int CDuiString::Replace(const char* from, const char* to) {
    if (!from || !*from) return 0;
    std::string with = to ? to : "";
    size_t fromLen = strlen(from);
    int count = 0;
    // The search resumes behind the inserted text, so a replacement containing the searched text
    // cannot loop: "a" to "aa" turns "aba" into "aabaa" and answers 2.
    for (size_t p = find(from); p != npos; p = find(from, p + with.size())) {
        replace(p, fromLen, with);
        ++count;
    }
    return count;
}

int CDuiString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so it runs on a copy and the original stays fresh for
    // the real formatting.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        clear();
        return 0;
    }
    // One extra byte holds the terminator and is cut off afterwards. Formatting into a separate
    // string lets arguments point into this string's own text.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(out.data(), out.size(), format, args);
    va_end(args);
    out.resize(static_cast<size_t>(n));
    assign(out);
    return n;
}

void CDuiRect::Offset(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void CDuiRect::Deflate(int l, int t, int r, int b) {
    left += l;
    top += t;
    right -= r;
    bottom -= b;
}

void CDuiRect::Join(const RECT& r) {
    if (r.left < left) left = r.left;
    if (r.top < top) top = r.top;
    if (r.right > right) right = r.right;
    if (r.bottom > bottom) bottom = r.bottom;
}

bool CDuiRect::Intersect(const RECT& r) {
    RECT out;
    bool any = IntersectRect(&out, this, &r);
    *static_cast<RECT*>(this) = any ? out : RECT{0, 0, 0, 0};
    return any;
}

// ---- Delegates ----

void CEventSource::operator+=(const CDelegateBase& d) {
    auto entry = std::make_shared<Entry>();
    // Keeps its own copy, so the caller may pass a temporary. Adding an equal delegate twice makes
    // it run twice.
    entry->delegate.reset(d.Copy());
    m_entries.push_back(std::move(entry));
}

// Takes out only the first equal entry. The flag is set before the erase because a call in
// progress may still hold the entry in its snapshot and must skip it.
void CEventSource::operator-=(const CDelegateBase& d) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->delegate->Equals(d)) {
            (*it)->removed = true;
            m_entries.erase(it);
            return;
        }
    }
}

bool CEventSource::operator()(void* param) {
    // The snapshot keeps the handlers alive even if the owner goes away during the walk.
    std::vector<std::shared_ptr<Entry>> snapshot = m_entries;
    // A handler answering false does not stop the others; it only makes the result false. With no
    // handlers the answer is true, and handlers added during the walk wait for the next call.
    bool all = true;
    for (auto& entry : snapshot) {
        if (entry->removed) continue;
        if (!entry->delegate->Invoke(param)) all = false;
    }
    return all;
}

void CEventSource::Clear() {
    for (auto& e : m_entries) e->removed = true;
    m_entries.clear();
}

// ---- Helpers ----

int StrCmpNoCase(const char* a, const char* b) {
    return strcasecmp(a ? a : "", b ? b : "");
}
bool StrEqNoCase(const char* a, const char* b) {
    return StrCmpNoCase(a, b) == 0;
}

// Fills at most max entries and answers how many it found; the rest keep the caller's values. "10,
// 20,x30" yields 10, 20 and 30.
static int ParseNumbers(const char* text, long* out, int max) {
    int n = 0;
    const char* p = text ? text : "";
    while (*p && n < max) {
        char* end = nullptr;
        long v = strtol(p, &end, 10);
        // No number starts here, so one character is skipped, which keeps the loop moving.
        if (end == p) {
            ++p;
            continue;
        }
        out[n++] = v;
        p = end;
        while (*p == ' ') ++p;
        if (*p == ',') ++p;
    }
    return n;
}

RECT ParseRect(const char* text) {
    long v[4] = {0, 0, 0, 0};
    ParseNumbers(text, v, 4);
    return RECT{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                static_cast<int32_t>(v[3])};
}

SIZE ParseSize(const char* text) {
    long v[2] = {0, 0};
    ParseNumbers(text, v, 2);
    return SIZE{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1])};
}

DWORD ParseColor(const char* text) {
    if (!text) return 0;
    while (*text == ' ') ++text;
    int base = 16;
    if (*text == '#')
        ++text;
    else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    else
        base = 10;
    char* end = nullptr;
    unsigned long v = strtoul(text, &end, base);
    // The count is of digits read: "#FF8000" becomes 0xFFFF8000, while "#80FF0000" keeps its alpha
    // of 0x80. Decimal values are taken as they stand.
    if (base == 16 && end - text <= 6) v |= 0xFF000000ul;  // "#RRGGBB" is opaque
    return static_cast<DWORD>(v);
}

bool ParseBool(const char* text) {
    return text && (StrEqNoCase(text, "true") || strcmp(text, "1") == 0);
}

// Decodes one UTF-8 sequence at p (bounded by end); answers its length (1 for invalid bytes).
static size_t Utf8SeqLength(const unsigned char* p, const unsigned char* end, uint32_t* cp) {
    unsigned char c = *p;
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end counts as a single byte, so nothing past end is read.
    if (p + len > end) len = 1;
    uint32_t v = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            len = 1;
            v = c;
            break;
        }
        // Each continuation byte adds six bits: E4 BD A0 goes 0x4, 0x13D, 0x4F60.
        v = (v << 6) | (p[i] & 0x3F);
    }
    if (cp) *cp = v;
    return len;
}

int Utf16Length(const std::string& text) {
    return ByteOffsetToUtf16(text, text.size());
}

// Stops at the end of the text when position lies beyond it. A position between the two units of a
// four-byte character gives the offset behind that character.
size_t Utf16ToByteOffset(const std::string& text, int position) {
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    auto* end = p + text.size();
    size_t offset = 0;
    int units = 0;
    while (p + offset < end && units < position) {
        uint32_t cp = 0;
        size_t len = Utf8SeqLength(p + offset, end, &cp);
        units += cp >= 0x10000 ? 2 : 1;
        offset += len;
    }
    return offset;
}

int ByteOffsetToUtf16(const std::string& text, size_t offset) {
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    // Offsets past the end are clamped. One inside a character cuts it, and its leading bytes then
    // count as one unit each.
    auto* end = p + (offset < text.size() ? offset : text.size());
    int units = 0;
    while (p < end) {
        uint32_t cp = 0;
        p += Utf8SeqLength(p, end, &cp);
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

}  // namespace DuiLib
