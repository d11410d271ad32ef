/*
 * Joins two words into a 64-bit value and computes a table-driven CRC-8.
 */
#include "common/numbers.h"

#include <stddef.h>

#include <array>

int64_t MakeInt64(int high, int low) {
    if (high >= 256) high = 0;
    // The uint32_t cast stops a negative `low` from sign-extending over the upper half: (1, -1)
    // gives 0x1FFFFFFFF.
    return int64_t((uint64_t(uint32_t(high)) << 32) | uint64_t(uint32_t(low)));
}

namespace {
constexpr std::array<uint8_t, 256> make_crc8_table() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        uint8_t crc = uint8_t(i);
        // 0x8C is 0x31 bit-reversed, matching the right shift; entry 1 becomes 0x5E.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? uint8_t((crc >> 1) ^ 0x8C) : uint8_t(crc >> 1);
        table[size_t(i)] = crc;
    }
    return table;
}
constexpr std::array<uint8_t, 256> kCrc8Table = make_crc8_table();
}  // namespace

uint8_t crc8(const uint8_t* data, int length) {
    if (!data || length <= 0) return 0;
    uint8_t crc = 0;
    for (int i = 0; i < length; ++i) crc = kCrc8Table[crc ^ data[i]];
    return crc;
}
