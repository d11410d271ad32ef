/*
 * Checks two number helpers against tables of known results: joining two 32-bit words, and an
 * 8-bit CRC.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "common/numbers.h"

namespace {

// A high word above 255 is dropped, so 256 and 1 give 1, while negative ones are kept. The low
// word is not sign-extended: 0 and -1 give 0x00000000FFFFFFFF.
TEST(MakeInt64, HighWordLimitAndLowWordZeroExtension) {
    struct Case {
        int high, low;
        uint64_t expected;
    } cases[] = {
        {255, 1, 0x000000FF00000001ull}, {256, 1, 0x0000000000000001ull}, {-1, 0, 0xFFFFFFFF00000000ull},
        {0, -1, 0x00000000FFFFFFFFull},  {2147483647, 7, 7ull},           {-2, 5, 0xFFFFFFFE00000005ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uint64_t(MakeInt64(c.high, c.low)), c.expected) << c.high << "," << c.low;
}

TEST(Crc8, MaximCheckValues) {
    struct Case {
        const char* text;
        int length;
        uint8_t expected;
    } cases[] = {
        {"123456789", 9, 0xA1}, {"abc", 3, 0x42},  {"", 0, 0x00},
        {"abc", -1, 0x00},      {"\x00", 1, 0x00}, {"\x01", 1, 0x5E},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crc8(reinterpret_cast<const uint8_t*>(c.text), c.length), c.expected) << c.text;
    // A null pointer gives 0 even with a positive length.
    EXPECT_EQ(crc8(nullptr, 4), 0);
}

}  // namespace
