#pragma once
// The parameter file of a test program: INI text, section "paras", one number per key. Only the order
// of the keys counts; each value becomes one little-endian u32 of the parameter area.
#include <stddef.h>
#include <stdint.h>

namespace vd::command {

constexpr size_t kParameterAreaBytes = 10240;  // the device's parameter area, and the host buffer
constexpr size_t kParameterKeyListBytes = 5120;
constexpr size_t kParameterValueChars = 1023;

// One value text as a u32: hexadecimal when the text is at least three characters long and its
// second character is 'x' or 'X' (the "0x" is then skipped), else decimal. Leading blanks are skipped,
// the digits end at the first character that is not one; no digit gives 0, too large a value 0xFFFFFFFF.
uint32_t parseParameterValue(const char* text);

// Reads the parameters of `path` into `area` (zeroed first) and answers their size in bytes. A NULL
// path, a missing file or a missing section give 0.
size_t readParameterFile(const char* path, uint8_t (&area)[kParameterAreaBytes]);

}  // namespace vd::command
