/*
 * Converts text between narrow code pages and UTF-16 through two helpers that turn any result of
 * zero or less into kConvertFailed. Narrow-to-narrow conversions go through a temporary wide
 * string, and their result tells which of the two steps failed.
 */
#include "common/text_convert.h"

#include <string.h>

#include <string>

#include "platform/codepage.h"

namespace {
// One step into a wide destination.
int to_wide(unsigned codepage, const char* src, char16_t* dst, size_t dst_units) {
    if (!src || !dst) return kConvertFailed;
    int n = vd_multibyte_to_wide(codepage, src, dst, dst_units);
    // A successful count includes the terminator, so it is at least 1 even for an empty text.
    return n > 0 ? n : kConvertFailed;
}

// One step into a narrow destination.
int to_narrow(unsigned codepage, const char16_t* src, char* dst, size_t dst_bytes) {
    if (!src || !dst) return kConvertFailed;
    int n = vd_wide_to_multibyte(codepage, src, dst, dst_bytes);
    return n > 0 ? n : kConvertFailed;
}

// The first step goes to a buffer of its own, so `dst` may be `src`.
int two_step(unsigned from, unsigned to, const char* src, char* dst, size_t dst_bytes) {
    if (!src) return kConvertFirstStep;
    // With no destination this call only measures, giving the units needed with the terminator.
    int units = vd_multibyte_to_wide(from, src, nullptr, 0);
    if (units <= 0) return kConvertFirstStep;
    std::u16string wide(size_t(units), u'\0');
    if (to_wide(from, src, wide.data(), wide.size()) <= 0) return kConvertFirstStep;
    // `dst` is first written here, when `src` has been read completely, which is what makes
    // in-place conversion work.
    return to_narrow(to, wide.c_str(), dst, dst_bytes);
}
}  // namespace

int a2w(const char* src, char16_t* dst, size_t dst_units) {
    return to_wide(VD_CP_ACP, src, dst, dst_units);
}

int u82w(const char* src, char16_t* dst, size_t dst_units) {
    return to_wide(VD_CP_UTF8, src, dst, dst_units);
}

int w2a(const char16_t* src, char* dst, size_t dst_bytes) {
    return to_narrow(VD_CP_OEMCP, src, dst, dst_bytes);
}

int WideToUtf8(const char16_t* src, char* dst, size_t dst_bytes) {
    return to_narrow(VD_CP_UTF8, src, dst, dst_bytes);
}

int AnsiToUtf8(const char* src, char* dst, size_t dst_bytes) {
    return two_step(VD_CP_ACP, VD_CP_UTF8, src, dst, dst_bytes);
}

int Utf8ToOem(const char* src, char* dst, size_t dst_bytes) {
    return two_step(VD_CP_UTF8, VD_CP_OEMCP, src, dst, dst_bytes);
}
