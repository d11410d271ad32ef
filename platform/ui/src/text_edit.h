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
