// Editing helpers shared by the edit and the rich edit.
#include "text_edit.h"

#include <SDL.h>

#include "ui/base.h"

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

}  // namespace textedit
}  // namespace DuiLib
