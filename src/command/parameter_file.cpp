#include "parameter_file.h"

#include <cstring>

#include <platform/ini.h>
#include <vd/le.h>

namespace vd::command {

namespace {

constexpr const char* kSection = "paras";

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

uint32_t parseParameterValue(const char* text) {
    if (text == nullptr) return 0;
    size_t length = std::strlen(text);
    int base = length >= 3 && (text[1] == 'x' || text[1] == 'X') ? 16 : 10;
    const char* p = text;
    while (isBlank(*p)) ++p;
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16) p += 2;
    uint64_t value = 0;
    bool saturated = false;
    for (int digit; (digit = digitValue(*p)) < base; ++p) {
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > UINT32_MAX) saturated = true, value = UINT32_MAX;
    }
    return saturated ? UINT32_MAX : static_cast<uint32_t>(value);
}

size_t readParameterFile(const char* path, uint8_t (&area)[kParameterAreaBytes]) {
    std::memset(area, 0, sizeof area);
    if (path == nullptr) return 0;
    char keys[kParameterKeyListBytes] = {};
    vd_ini_get_string(kSection, nullptr, "", keys, sizeof keys, path);
    size_t bytes = 0;
    for (const char* key = keys; *key != '\0' && key < keys + sizeof keys; key += std::strlen(key) + 1) {
        if (bytes + 4 > sizeof area) break;  // cannot happen with a 5,120-byte key list
        char value[kParameterValueChars + 1] = {};
        vd_ini_get_string(kSection, key, "", value, sizeof value, path);
        vd_put_le32(area + bytes, parseParameterValue(value));
        bytes += 4;
    }
    return bytes;
}

}  // namespace vd::command
