#include <errno.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"

namespace {

// Restores the process code page after a test that changes it.
class CodepageTest : public ::testing::Test {
  protected:
    void TearDown() override { vd_codepage_set(0); }
};

struct RoundTrip {
    unsigned codepage;
    std::string narrow;
    std::u16string wide;
};

TEST_F(CodepageTest, ValidTextConvertsBothWays) {
    const RoundTrip cases[] = {
        {VD_CP_UTF8, "", u""},
        {VD_CP_UTF8, "plain ascii", u"plain ascii"},
        {VD_CP_UTF8, "\xE5\x89\xA9\xE4\xBD\x99 5 \xE5\x88\x86", u"剩余 5 分"},
        {VD_CP_UTF8, "\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
        {936, "\xCA\xA3\xD3\xE0", u"剩余"},
        {936, "Left \xB7\xD6", u"Left 分"},
        {1252, "caf\xE9", u"café"},
    };
    for (const RoundTrip& c : cases) {
        EXPECT_EQ(vd_to_wide(c.codepage, c.narrow), c.wide) << c.codepage << " " << c.narrow;
        EXPECT_EQ(vd_from_wide(c.codepage, c.wide), c.narrow) << c.codepage << " " << c.narrow;
    }
}

TEST_F(CodepageTest, InvalidInputBecomesReplacementCharacter) {
    const RoundTrip cases[] = {
        {VD_CP_UTF8,
         "a\xFF"
         "b",
         u"a\uFFFDb"},
        {VD_CP_UTF8, "\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong form
        {VD_CP_UTF8, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {VD_CP_UTF8, "end\xE4\xB8", u"end\uFFFD\uFFFD"},      // cut sequence at the end
        {936, "\xCA\xA3\xFF", u"剩\uFFFD"},
        {936,
         "\xFF"
         "A",
         u"\uFFFDA"},
        {936, "\x81\x20", u"\uFFFD "},  // a lead byte without its trail byte
    };
    for (const RoundTrip& c : cases) EXPECT_EQ(vd_to_wide(c.codepage, c.narrow), c.wide) << c.narrow;
}

TEST_F(CodepageTest, UnpairedSurrogatesAndUnmappableCharactersAreReplaced) {
    std::u16string lone_high = u"x";
    lone_high += char16_t(0xD800);
    lone_high += u"y";
    EXPECT_EQ(vd_from_wide(VD_CP_UTF8, lone_high), "x\xEF\xBF\xBDy");
    std::u16string lone_low(1, char16_t(0xDC00));
    EXPECT_EQ(vd_from_wide(VD_CP_UTF8, lone_low), "\xEF\xBF\xBD");
    EXPECT_EQ(vd_from_wide(1252, u"a剩b"), "a?b");
    EXPECT_EQ(vd_from_wide(936, u"\U0001F600剩"), "?\xCA\xA3");
}

TEST_F(CodepageTest, CountedConversionsReportSizeAndRefuseShortBuffers) {
    const char* text = "\xE5\x89\xA9\xE4\xBD\x99";  // two CJK characters
    EXPECT_EQ(vd_multibyte_to_wide(VD_CP_UTF8, text, nullptr, 0), 3);
    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    errno = 0;
    EXPECT_EQ(vd_multibyte_to_wide(VD_CP_UTF8, text, wide, 2), -1);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(wide[0], u'x');  // untouched
    EXPECT_EQ(vd_multibyte_to_wide(VD_CP_UTF8, text, wide, 3), 3);
    EXPECT_EQ(std::u16string(wide), u"剩余");

    EXPECT_EQ(vd_wide_to_multibyte(VD_CP_UTF8, wide, nullptr, 0), 7);
    EXPECT_EQ(vd_wide_to_multibyte(936, wide, nullptr, 0), 5);
    char narrow[8] = "xxxxxxx";
    EXPECT_EQ(vd_wide_to_multibyte(VD_CP_UTF8, wide, narrow, 6), -1);
    EXPECT_EQ(narrow[0], 'x');
    EXPECT_EQ(vd_wide_to_multibyte(VD_CP_UTF8, wide, narrow, 7), 7);
    EXPECT_STREQ(narrow, text);

    EXPECT_EQ(vd_multibyte_to_wide(VD_CP_UTF8, "", wide, 1), 1);
    EXPECT_EQ(wide[0], u'\0');
    errno = 0;
    EXPECT_EQ(vd_multibyte_to_wide(VD_CP_UTF8, nullptr, wide, 4), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(CodepageTest, ProcessCodePageServesAnsiAndOem) {
    ASSERT_TRUE(vd_codepage_set(936));
    EXPECT_EQ(vd_codepage_get(), 936u);
    EXPECT_EQ(vd_to_wide(VD_CP_ACP, "\xCA\xA3"), u"剩");
    EXPECT_EQ(vd_from_wide(VD_CP_OEMCP, u"剩"), "\xCA\xA3");
    EXPECT_EQ(vd_recode(VD_CP_ACP, VD_CP_UTF8, "\xCA\xA3\xD3\xE0"), "\xE5\x89\xA9\xE4\xBD\x99");

    EXPECT_FALSE(vd_codepage_set(424242));  // unknown: setting unchanged
    EXPECT_EQ(vd_codepage_get(), 936u);

    ASSERT_TRUE(vd_codepage_set(VD_CP_UTF8));
    EXPECT_EQ(vd_codepage_name(VD_CP_ACP), "UTF-8");
    EXPECT_EQ(vd_to_wide(VD_CP_ACP, "\xE5\x89\xA9"), u"剩");
}

TEST_F(CodepageTest, DefaultFollowsTheLocaleAndCountsTheCLocaleAsUtf8) {
    ASSERT_TRUE(vd_codepage_set(0));
    std::string name = vd_codepage_name(VD_CP_ACP);
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, "ANSI_X3.4-1968");
}

TEST_F(CodepageTest, ConvertersAreSafeFromSeveralThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            unsigned cp = t % 2 ? 936u : unsigned(VD_CP_UTF8);
            for (int i = 0; i < 500; ++i)
                if (vd_to_wide(cp, vd_from_wide(cp, u"剩余 Left")) != u"剩余 Left") ++wrong;
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
