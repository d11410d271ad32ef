#pragma once
// Code pages: the "ANSI" and "OEM" code pages are one process setting, by default the locale's code
// set (the C locale counts as UTF-8); it may be set to a Windows code page (936, 950, 1252, ...) for
// files made on Windows. Conversions go through iconv; wide text is UTF-16 in char16_t. Invalid input
// never fails a conversion: each bad sequence becomes U+FFFD (or '?' where the target code page has
// no U+FFFD, as for a character it cannot represent).
#include <stddef.h>

#include <string>
#include <string_view>

enum : unsigned {
    VD_CP_ACP = 0,       // the process's ANSI code page
    VD_CP_OEMCP = 1,     // the process's OEM code page (the same setting)
    VD_CP_UTF8 = 65001,  // UTF-8
};

// Sets the ANSI/OEM code page: a Windows code page number, VD_CP_UTF8, or 0 to return to the
// locale's code set. Returns false (setting unchanged) when iconv knows no such code page.
bool vd_codepage_set(unsigned codepage);
// The code page in force: its Windows number (65001 for UTF-8, 936 for the GBK family, ...), or 0
// when the locale's code set has no Windows number.
unsigned vd_codepage_get();
// The iconv name of a code page (VD_CP_ACP and VD_CP_OEMCP give the one in force).
std::string vd_codepage_name(unsigned codepage);

// Converts the NUL-terminated `src` into `dst`, which has room for `capacity` units. Returns the
// units written including the terminator. With `dst` NULL and `capacity` 0 returns the units the
// whole result needs. Returns -1 (dst untouched, errno ERANGE) when the result does not fit, -1
// (errno EINVAL) for a NULL source or an unknown code page.
int vd_multibyte_to_wide(unsigned codepage, const char* src, char16_t* dst, size_t capacity);
int vd_wide_to_multibyte(unsigned codepage, const char16_t* src, char* dst, size_t capacity);

// The same conversions on counted text (embedded NULs are converted like any character).
std::u16string vd_to_wide(unsigned codepage, std::string_view text);
std::string vd_from_wide(unsigned codepage, std::u16string_view text);
// Narrow text from one code page to another (through UTF-16).
std::string vd_recode(unsigned from_codepage, unsigned to_codepage, std::string_view text);
