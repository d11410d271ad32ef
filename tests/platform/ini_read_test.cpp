#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "scratch_dir.h"

namespace {

const char* const kSample =
    "\xEF\xBB\xBF"
    "top=outside any section\n"
    "[Global]\n"
    "  Name = Vardo  \n"
    "quoted=\"  spaced  \"\n"
    "single='x'\n"
    "half=\"open\n"
    "empty=\n"
    "novalue\n"
    "; comment=not a key\n"
    "value=a ; not a comment\n"
    "name=second, shadowed\n"
    "number=42\n"
    "neg=-17\n"
    "hex=0x1F\n"
    "HEXMAX=0xFFFFFFFF\n"
    "junk=12abc\n"
    "word=abc\n"
    "big=99999999999\n"
    "\r\n"
    "[ second ]\r\n"
    "k=v\r\n"
    "[global]\n"
    "late=from a repeated section\n";

// Strings of a double-NUL list.
std::vector<std::string> split_list(const char* buffer, uint32_t length) {
    std::vector<std::string> out;
    for (uint32_t pos = 0; pos < length;) {
        std::string item = buffer + pos;
        out.push_back(item);
        pos += uint32_t(item.size()) + 1;
    }
    return out;
}

class IniReadTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string path = dir.write("sample.ini", kSample);
};

TEST_F(IniReadTest, ValuesFollowWindowsRules) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    } cases[] = {
        {"Global", "name", "", "Vardo"},  // case-insensitive, trimmed, first match wins
        {"GLOBAL", "NAME", "", "Vardo"},
        {" Global ", " Name ", "", "Vardo"},     // names given with blanks are trimmed
        {"Global", "quoted", "", "  spaced  "},  // one pair of quotes removed, inside kept
        {"Global", "single", "", "x"},
        {"Global", "half", "", "\"open"},                   // unmatched quote stays
        {"Global", "empty", "dflt", ""},                    // present but empty: not the default
        {"Global", "novalue", "dflt", ""},                  // key without '='
        {"Global", "; comment", "dflt", "dflt"},            // comments are no keys
        {"Global", "value", "", "a ; not a comment"},       // no inline comments
        {"Global", "late", "", "from a repeated section"},  // a repeated section adds its keys
        {"second", "k", "", "v"},                           // CRLF lines
        {"Global", "missing", "fallback  ", "fallback"},    // default loses trailing blanks
        {"Global", "missing", nullptr, ""},
        {"nosuch", "name", "d", "d"},
        {"", "top", "d", "d"},  // lines before any section belong to none
    };
    for (const Case& c : cases) {
        char out[256];
        uint32_t n = vd_ini_get_string(c.section, c.key, c.def, out, sizeof out, path.c_str());
        EXPECT_STREQ(out, c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(n, strlen(c.expected)) << c.section << "/" << c.key;
    }
}

TEST_F(IniReadTest, CutValueReturnsSizeMinusOne) {
    struct Case {
        uint32_t size;
        const char* expected;
        uint32_t result;
    } cases[] = {{6, "Vardo", 5}, {5, "Vard", 4}, {2, "V", 1}, {1, "", 0}};
    for (const Case& c : cases) {
        char out[8] = "xxxxxxx";
        EXPECT_EQ(vd_ini_get_string("global", "name", "", out, c.size, path.c_str()), c.result) << c.size;
        EXPECT_STREQ(out, c.expected) << c.size;
    }
    char untouched = 'x';
    EXPECT_EQ(vd_ini_get_string("global", "name", "", &untouched, 0, path.c_str()), 0u);
    EXPECT_EQ(untouched, 'x');
}

TEST_F(IniReadTest, ListsOfNamesAreDoubleNulTerminated) {
    char out[512];
    uint32_t n = vd_ini_get_string(nullptr, nullptr, nullptr, out, sizeof out, path.c_str());
    EXPECT_EQ(split_list(out, n), (std::vector<std::string>{"Global", "second"}));
    EXPECT_EQ(out[n], '\0');
    EXPECT_EQ(vd_ini_get_section_names(out, sizeof out, path.c_str()), n);

    n = vd_ini_get_string("second", nullptr, nullptr, out, sizeof out, path.c_str());
    EXPECT_EQ(split_list(out, n), std::vector<std::string>{"k"});
    n = vd_ini_get_string("GLOBAL", nullptr, nullptr, out, sizeof out, path.c_str());
    std::vector<std::string> keys = split_list(out, n);
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0], "Name");
    EXPECT_EQ(keys.back(), "late");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "name"), 0);  // the shadowed duplicate is listed once
}

TEST_F(IniReadTest, CutListEndsInTwoNulsAndReturnsSizeMinusTwo) {
    // "Global\0second\0" is 14 bytes; the full list needs 15.
    struct Case {
        uint32_t size;
        uint32_t result;
        const char* bytes;  // the expected buffer, `size` bytes
    } cases[] = {
        {15, 14, "Global\0second\0\0"},
        {14, 12, "Global\0secon\0\0"},
        {10, 8, "Global\0s\0\0"},
        {9, 7, "Global\0\0\0"},
        {3, 1, "G\0\0"},
        {2, 0, "\0\0"},
    };
    for (const Case& c : cases) {
        char out[32];
        memset(out, 'x', sizeof out);
        EXPECT_EQ(vd_ini_get_section_names(out, c.size, path.c_str()), c.result) << c.size;
        EXPECT_EQ(std::string(out, c.size), std::string(c.bytes, c.size)) << c.size;
        EXPECT_EQ(out[c.size], 'x') << "wrote past the buffer, size " << c.size;
    }
}

TEST_F(IniReadTest, SectionLinesAreRawTrimmedWithoutBlanks) {
    char out[1024];
    uint32_t n = vd_ini_get_section("Second", out, sizeof out, path.c_str());
    EXPECT_EQ(split_list(out, n), std::vector<std::string>{"k=v"});
    n = vd_ini_get_section("global", out, sizeof out, path.c_str());
    std::vector<std::string> lines = split_list(out, n);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Name = Vardo");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "; comment=not a key"), lines.end());
    EXPECT_EQ(vd_ini_get_section("nosuch", out, sizeof out, path.c_str()), 0u);
    EXPECT_EQ(out[0], '\0');
}

TEST_F(IniReadTest, IntegersParseLikeTheProfileApi) {
    struct Case {
        const char* key;
        int expected;
    } cases[] = {
        {"number", 42}, {"neg", -17}, {"hex", 31},  {"HEXMAX", -1},  // 32-bit pattern kept
        {"junk", 12},   {"word", 0},  {"empty", 0}, {"big", 2147483647}, {"missing", -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vd_ini_get_int("Global", c.key, -5, path.c_str()), c.expected) << c.key;
}

TEST(IniReadMissingFile, ReadsAsEmpty) {
    ScratchDir dir;
    std::string path = dir.file("none.ini");
    char out[16];
    EXPECT_EQ(vd_ini_get_string("s", "k", "def", out, sizeof out, path.c_str()), 3u);
    EXPECT_STREQ(out, "def");
    EXPECT_EQ(vd_ini_get_section_names(out, sizeof out, path.c_str()), 0u);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], '\0');
    EXPECT_EQ(vd_ini_get_int("s", "k", 7, path.c_str()), 7);
}

}  // namespace

namespace {

// Random bytes (biased towards the characters the parser looks at) never make a read write past
// its buffer or break the list form.
TEST(IniReadRandom, ArbitraryBytesReadSafely) {
    const char alphabet[] = "[]=;\"' \t\r\nkKaA\xEF\xBB\xBF\x80\xFF";
    std::mt19937 random(99);
    ScratchDir dir;
    std::string path = dir.file("r.ini");
    for (int round = 0; round < 400; ++round) {
        std::string text;
        size_t length = random() % 200;
        for (size_t i = 0; i < length; ++i) text += alphabet[random() % (sizeof alphabet - 1)];
        dir.write("r.ini", text);
        for (uint32_t size : {1u, 2u, 3u, 7u, 64u}) {
            std::vector<char> out(size + 1, 'x');
            uint32_t n = vd_ini_get_section_names(out.data(), size, path.c_str());
            EXPECT_LT(n, size);
            EXPECT_EQ(out[size], 'x');
            EXPECT_EQ(out[n], '\0');
            n = vd_ini_get_string("a", nullptr, nullptr, out.data(), size, path.c_str());
            EXPECT_EQ(out[size], 'x');
            n = vd_ini_get_string("a", "k", "default", out.data(), size, path.c_str());
            EXPECT_LT(n, size);
            EXPECT_EQ(out[size], 'x');
            n = vd_ini_get_section("a", out.data(), size, path.c_str());
            EXPECT_EQ(out[size], 'x');
            vd_ini_get_int("a", "k", 0, path.c_str());
        }
    }
}

}  // namespace
