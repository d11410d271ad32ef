#pragma once
// Conversions of NUL-terminated text between the process's narrow code pages and wide (UTF-16)
// text. Every routine is told its destination's capacity (wide characters or bytes, terminator
// included). A result counts what was written, terminator included. Invalid input converts to
// U+FFFD (or '?'), so no routine throws.
#include <stddef.h>

enum : int {
    kConvertFailed = -1,     // NULL argument, unknown code page, or the destination is too small
                             // (the destination is then untouched)
    kConvertFirstStep = -3,  // two-step routines: the first step failed, the second did not run
};

// ANSI code page to wide.
int a2w(const char* src, char16_t* dst, size_t dst_units);
// UTF-8 to wide.
int u82w(const char* src, char16_t* dst, size_t dst_units);
// Wide to the OEM code page.
int w2a(const char16_t* src, char* dst, size_t dst_bytes);
// Wide to UTF-8.
int WideToUtf8(const char16_t* src, char* dst, size_t dst_bytes);

// ANSI code page to UTF-8 (a2w, then WideToUtf8). `dst` may be `src` itself.
int AnsiToUtf8(const char* src, char* dst, size_t dst_bytes);
// UTF-8 to the OEM code page (u82w, then w2a). `dst` may be `src` itself.
int Utf8ToOem(const char* src, char* dst, size_t dst_bytes);
