/*
 * Drives the conversions between UTF-8, UTF-16 and the current ANSI code page with one sample text
 * in its UTF-8 and GBK forms. The fixture selects UTF-8 before each test, and tests that need GBK
 * switch to 936 themselves. Return values count the terminator, and failures come back as distinct
 * codes.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "common/text_convert.h"
#include "platform/codepage.h"

namespace {

class TextConvertTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(vd_codepage_set(VD_CP_UTF8)); }
    // The code page is not part of the fixture object, so a test's switch to 936 has to be undone
    // here.
    void TearDown() override { vd_codepage_set(0); }
};

const char kUtf8[] = "\xE5\x89\xA9\xE4\xBD\x99 5";  // "剩余 5"
const char kGbk[] = "\xCA\xA3\xD3\xE0 5";

// The sample is two three-byte characters, a space and a digit: 8 bytes plus NUL make 9 in UTF-8,
// and 4 units plus NUL make 5 in UTF-16.
TEST_F(TextConvertTest, OneStepRoutinesCountTheTerminator) {
    char16_t wide[16];
    EXPECT_EQ(u82w(kUtf8, wide, 16), 5);
    EXPECT_EQ(std::u16string(wide), u"剩余 5");
    EXPECT_EQ(a2w(kUtf8, wide, 16), 5);  // the ANSI code page is UTF-8 here
    char narrow[16];
    EXPECT_EQ(WideToUtf8(u"剩余 5", narrow, sizeof narrow), 9);
    EXPECT_STREQ(narrow, kUtf8);
    EXPECT_EQ(w2a(u"剩余 5", narrow, sizeof narrow), 9);
    EXPECT_STREQ(narrow, kUtf8);

    for (auto* routine : {u82w, a2w}) EXPECT_EQ(routine("", wide, 1), 1);
    for (auto* routine : {WideToUtf8, w2a}) EXPECT_EQ(routine(u"", narrow, 1), 1);
    for (auto* routine : {AnsiToUtf8, Utf8ToOem}) {
        EXPECT_EQ(routine("", narrow, 1), 1);
        EXPECT_STREQ(narrow, "");
    }
}

// Each destination is one element short: 4 units where 5 are needed, 8 bytes where 9 are. The x
// filling shows that nothing is written before the failure is known.
TEST_F(TextConvertTest, ShortDestinationFailsAndIsLeftUntouched) {
    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(u82w(kUtf8, wide, 4), kConvertFailed);
    EXPECT_EQ(wide[0], u'x');
    char narrow[8] = "xxxxxxx";
    EXPECT_EQ(WideToUtf8(u"剩余 5", narrow, 8), kConvertFailed);
    EXPECT_EQ(AnsiToUtf8(kUtf8, narrow, 8), kConvertFailed);
    EXPECT_EQ(Utf8ToOem(kUtf8, narrow, 8), kConvertFailed);
    EXPECT_STREQ(narrow, "xxxxxxx");
    EXPECT_EQ(u82w(nullptr, wide, 4), kConvertFailed);
    EXPECT_EQ(u82w("a", nullptr, 4), kConvertFailed);
    // The two-step routines report a null source with their own code, unlike u82w above.
    EXPECT_EQ(AnsiToUtf8(nullptr, narrow, 8), kConvertFirstStep);
}

TEST_F(TextConvertTest, TwoStepRoutinesThroughCp936) {
    ASSERT_TRUE(vd_codepage_set(936));
    char buffer[32];
    EXPECT_EQ(AnsiToUtf8(kGbk, buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, kUtf8);
    // In GBK the two characters take two bytes each, so 4 + 2 + NUL is 7.
    EXPECT_EQ(Utf8ToOem(kUtf8, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, kGbk);
    char16_t wide[8];
    EXPECT_EQ(a2w(kGbk, wide, 8), 5);
    EXPECT_EQ(std::u16string(wide), u"剩余 5");
}

// Each 6-byte GBK piece grows to 8 bytes of UTF-8. Written directly over the source, the output
// would overtake input not yet read, so this checks that source and destination may be the same
// buffer.
TEST_F(TextConvertTest, InPlaceConversionWhenTheBufferHasRoom) {
    ASSERT_TRUE(vd_codepage_set(936));
    char buffer[102400] = {};
    std::string gbk;
    for (int i = 0; i < 1000; ++i) gbk += kGbk;
    memcpy(buffer, gbk.c_str(), gbk.size() + 1);
    int n = AnsiToUtf8(buffer, buffer, sizeof buffer);
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += kUtf8;
    EXPECT_EQ(n, int(expected.size()) + 1);
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(Utf8ToOem(buffer, buffer, sizeof buffer), int(gbk.size()) + 1);
    EXPECT_EQ(std::string(buffer), gbk);
}

// The byte FF cannot occur in UTF-8. It becomes U+FFFD, one UTF-16 unit but three UTF-8 bytes,
// hence 3 and 4 with the terminator.
TEST_F(TextConvertTest, InvalidInputIsReplacedNotThrown) {
    char16_t wide[8];
    EXPECT_EQ(u82w("a\xFF", wide, 8), 3);
    EXPECT_EQ(std::u16string(wide), u"a\uFFFD");
    char narrow[8];
    EXPECT_EQ(AnsiToUtf8("\xFF", narrow, sizeof narrow), 4);
    EXPECT_STREQ(narrow, "\xEF\xBF\xBD");
}

}  // namespace
