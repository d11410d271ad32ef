#include <gtest/gtest.h>

#include <limits.h>

#include <string>
#include <vector>

#include "../platform/scratch_dir.h"
#include "common/ini_table.h"

namespace {

TEST(ParseValue, IntegersFollowStrtolWithBaseZeroSaturated) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"-17", -17},
        {"0x1f", 31},
        {"017", 15},  // leading 0: octal
        {"  9 apples", 9},
        {"abc", 0},
        {"", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483649", INT_MIN},
        {"0xFFFFFFFF", INT_MAX},
        {"99999999999999999999", INT_MAX},
    };
    for (const Case& c : cases) {
        int value = 12345;
        EXPECT_TRUE(ParseValue(&value, kIniInt, c.text));
        EXPECT_EQ(value, c.expected) << c.text;
    }
}

TEST(ParseValue, TextsRespectTheirCapacity) {
    char array[6] = "old";
    EXPECT_TRUE(ParseValue(array, kIniCharArray, "fits!", sizeof array));
    EXPECT_STREQ(array, "fits!");
    EXPECT_FALSE(ParseValue(array, kIniCharArray, "toolong", sizeof array));
    EXPECT_STREQ(array, "fits!");  // untouched
    EXPECT_FALSE(ParseValue(array, kIniCharArray, "x", 0));
    std::string s = "old";
    EXPECT_TRUE(ParseValue(&s, kIniString, "any length at all"));
    EXPECT_EQ(s, "any length at all");
    int untouched = 7;
    EXPECT_FALSE(ParseValue(&untouched, 2, "5"));
    EXPECT_EQ(untouched, 7);
}

TEST(FormatValue, WritesEachTypeAndRefusesOverflow) {
    char text[8] = "xxxxxxx";
    int number = -123;
    EXPECT_TRUE(FormatValue(&number, kIniInt, text, sizeof text));
    EXPECT_STREQ(text, "-123");
    char array[4] = {'a', 'b', 'c', 'd'};  // no terminator within its capacity
    EXPECT_TRUE(FormatValue(array, kIniCharArray, text, sizeof text, sizeof array));
    EXPECT_STREQ(text, "abcd");
    std::string s = "12345678";
    EXPECT_FALSE(FormatValue(&s, kIniString, text, sizeof text));
    EXPECT_STREQ(text, "abcd");
    EXPECT_FALSE(FormatValue(&number, 2, text, sizeof text));
}

TEST(IniTable, ReadsDefaultsAndWritesBack) {
    ScratchDir dir;
    std::string path = dir.write("global.ini", "[global]\nshowproppan=0x10\nfirmfilepath=\"/img/a.img\"\n");
    int showproppan = 0, missing_number = 0;
    char firm[260] = {};
    std::string platform;
    IniTableRow rows[] = {
        {"showproppan", kIniInt, &showproppan, "1", 0},
        {"FIRMFILEPATH", kIniCharArray, firm, "", sizeof firm},
        {"PlatForm", kIniString, &platform, "sun8iw11", 0},
        {"count", kIniInt, &missing_number, "-4", 0},
    };
    EXPECT_EQ(ReadIniTable(rows, 4, "Global", path.c_str()), 0);
    EXPECT_EQ(showproppan, 16);
    EXPECT_STREQ(firm, "/img/a.img");
    EXPECT_EQ(platform, "sun8iw11");
    EXPECT_EQ(missing_number, -4);

    showproppan = 1;
    platform = "sun50iw1";
    EXPECT_EQ(WriteIniTable(rows, 4, "global", path.c_str()), 0);
    EXPECT_EQ(ScratchDir::read(path),
              "[global]\nshowproppan=1\nfirmfilepath=/img/a.img\nPlatForm=sun50iw1\ncount=-4\n");
}

TEST(IniTable, ARowThatCannotBeStoredIsReportedOthersStillRead) {
    ScratchDir dir;
    std::string path = dir.write("t.ini", "[s]\nname=much too long\nn=5\nodd=1\n");
    char small[4] = "ab";
    int n = 0, odd = 9;
    IniTableRow rows[] = {
        {"name", kIniCharArray, small, "", sizeof small},
        {"n", kIniInt, &n, "0", 0},
        {"odd", 2, &odd, "0", 0},
    };
    EXPECT_EQ(ReadIniTable(rows, 3, "s", path.c_str()), -1);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(n, 5);
    EXPECT_EQ(odd, 9);
    // An unknown type writes nothing for its row.
    EXPECT_EQ(WriteIniTable(&rows[2], 1, "s", path.c_str()), -1);
    EXPECT_EQ(ScratchDir::read(path), "[s]\nname=much too long\nn=5\nodd=1\n");
}

TEST(GetIniSectionNames, AppendsNamesAndReturnsTheListSize) {
    ScratchDir dir;
    std::vector<std::string> list = {"previous"};
    EXPECT_EQ(GetIniSectionNames(list, dir.file("missing.ini").c_str()), 1);
    std::string no_sections = dir.write("plain.ini", "key=value\n");
    EXPECT_EQ(GetIniSectionNames(list, no_sections.c_str()), 1);
    std::string path = dir.write("t.ini", "[one]\n[two]\nk=v\n[three]\n");
    EXPECT_EQ(GetIniSectionNames(list, path.c_str()), 4);
    EXPECT_EQ(list, (std::vector<std::string>{"previous", "one", "two", "three"}));
}

TEST(GetIniSectionNames, ListsLongerThanTheOldBufferAreComplete) {
    ScratchDir dir;
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "[section_number_" + std::to_string(i) + "]\n";
    std::string path = dir.write("many.ini", text);
    std::vector<std::string> list;
    EXPECT_EQ(GetIniSectionNames(list, path.c_str()), 1000);
    EXPECT_EQ(list.back(), "section_number_999");
}

}  // namespace
