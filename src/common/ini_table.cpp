/*
 * Moves settings between an INI file and program variables, driven by a table of rows. Reading
 * fetches each key's text, or its default, and ParseValue stores it by type; writing runs the
 * other way through FormatValue. A bad row only turns the result into -1 and the loop goes on, so
 * -1 does not mean that nothing was changed.
 */
#include "common/ini_table.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/ini.h"

// Pins the row layout for 8-byte pointers; a build where it differs stops here.
static_assert(sizeof(IniTableRow) == 40 && offsetof(IniTableRow, type) == 8 &&
              offsetof(IniTableRow, value) == 16 && offsetof(IniTableRow, def) == 24 &&
              offsetof(IniTableRow, capacity) == 32);

namespace {
// The whole text of a value or list: the buffer grows until the reader no longer cuts it.
std::string read_ini(const char* section, const char* key, const char* def, const char* file, bool list) {
    std::string buffer(5120, '\0');
    for (;;) {
        uint32_t n = vd_ini_get_string(section, key, def, buffer.data(), uint32_t(buffer.size()), file);
        // A count reaching size - 1 (size - 2 for a list) is taken as cut: with 5,120 bytes, a
        // value of 5,118 is accepted and 5,119 doubles the buffer. Growth stops at the first
        // buffer of 64 MiB or more, whose text is returned as it is.
        if (n < buffer.size() - (list ? 2 : 1) || buffer.size() >= (1u << 26)) {
            buffer.resize(n);
            return buffer;
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}
}  // namespace

int GetIniSectionNames(std::vector<std::string>& list, const char* file) {
    std::string names = read_ini(nullptr, nullptr, "", file, true);
    // Names are separated by NUL and empty pieces are skipped, so "a\0bc\0" adds "a" and "bc".
    for (size_t pos = 0; pos < names.size();) {
        size_t end = names.find('\0', pos);
        if (end == std::string::npos) end = names.size();
        if (end > pos) list.emplace_back(names, pos, end - pos);
        pos = end + 1;
    }
    return int(list.size());
}

bool ParseValue(void* value, int type, const char* text, size_t capacity) {
    if (!value || !text) return false;
    switch (type) {
        case kIniInt: {
            errno = 0;
            long v = strtol(text, nullptr, 0);
            // `long` is wider than int here, so "0xFFFFFFFF" parses as 4294967295 and is stored as
            // 2147483647, not -1.
            if (v > INT_MAX) v = INT_MAX;
            if (v < INT_MIN) v = INT_MIN;
            *static_cast<int*>(value) = int(v);
            return true;
        }
        case kIniCharArray: {
            size_t n = strlen(text);
            // The terminator needs room too: 8 characters need a capacity of 9, and the default
            // capacity of 0 refuses every text.
            if (n + 1 > capacity) return false;
            memcpy(value, text, n + 1);
            return true;
        }
        case kIniString:
            *static_cast<std::string*>(value) = text;
            return true;
        default:
            return false;
    }
}

bool FormatValue(const void* value, int type, char* text, size_t text_size, size_t capacity) {
    if (!value || !text || text_size == 0) return false;
    std::string formatted;
    switch (type) {
        case kIniInt:
            formatted = std::to_string(*static_cast<const int*>(value));
            break;
        case kIniCharArray:
            // An array filled to the end without a terminator is read only up to `capacity`.
            formatted.assign(static_cast<const char*>(value),
                             strnlen(static_cast<const char*>(value), capacity));
            break;
        case kIniString:
            formatted = *static_cast<const std::string*>(value);
            break;
        default:
            return false;
    }
    if (formatted.size() + 1 > text_size) return false;
    memcpy(text, formatted.c_str(), formatted.size() + 1);
    return true;
}

int ReadIniTable(const IniTableRow* rows, int count, const char* section, const char* file) {
    if (!rows || count < 0 || !section) return -1;
    int result = 0;
    for (int i = 0; i < count; ++i) {
        const IniTableRow& row = rows[i];
        if (!row.key) {
            result = -1;
            continue;
        }
        std::string text = read_ini(section, row.key, row.def ? row.def : "", file, false);
        if (!ParseValue(row.value, row.type, text.c_str(), row.capacity)) result = -1;
    }
    return result;
}

int WriteIniTable(const IniTableRow* rows, int count, const char* section, const char* file) {
    if (!rows || count < 0 || !section) return -1;
    int result = 0;
    for (int i = 0; i < count; ++i) {
        const IniTableRow& row = rows[i];
        // Sized so that FormatValue always has room: a full array plus a terminator, the string's
        // own length plus one, or 32 bytes, where the longest int text, "-2147483648", needs 12.
        size_t room = row.type == kIniCharArray ? row.capacity + 1
                      : row.type == kIniString && row.value
                          ? static_cast<const std::string*>(row.value)->size() + 1
                          : 32;
        std::string text(room, '\0');
        if (!row.key || !FormatValue(row.value, row.type, text.data(), text.size(), row.capacity) ||
            !vd_ini_write_string(section, row.key, text.c_str(), file))
            result = -1;
    }
    return result;
}
