// Host notices, the remaining-time text and the language texts.
#include <string.h>

#include "download_fixture.h"
#include "host_notice.h"
#include "language_texts.h"
#include "notice_window.h"
#include "tools_state.h"

namespace vd::test {
namespace {

using namespace vd::tools;

constexpr uint64_t kGiB = 1ull << 30;

class NoticeTest : public DownloadTest {
  protected:
    void SetUp() override {
        DownloadTest::SetUp();
        fill_block(0);
        block.Hwnd = window.handle();
    }
    // Makes the language module "ready" with one text 45.
    void use_language_text(const char* text) {
        g_text45 = text;
        static const LanguageInterface language = {[](const char*) { return 1; },
                                                   [](int id, int) { return id == 45 ? g_text45 : ""; }};
        LibraryState& s = library_state();
        std::lock_guard<std::mutex> guard(s.lock);
        s.language = &language;
        s.language_ready = true;
    }
    static const char* g_text45;
    NoticeWindow window;
};
const char* NoticeTest::g_text45 = "";

TEST_F(NoticeTest, RemainingTime) {
    struct Case {
        uint64_t image_size;
        uint32_t remaining;
        const char* text;
    };
    const Case cases[] = {
        {kGiB, 0, ""},
        {kGiB, 100, "Left 5 minute 36 second"},
        {0, 50, "Left 2 minute 30 second"},
        {0, 20, "Left 1 minute "},
        {0, 1, "Left 3 second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        library_state_reset();
        EXPECT_EQ(tools_commu_left_time(c.image_size, c.remaining), c.text);
    }
}

TEST_F(NoticeTest, ProgressAbove100IsNotSent) {
    EXPECT_EQ(tools_commu_send_progress(&block, 101), -1);
    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(tools_commu_send_progress(&block, 100), 0);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0].percent, 100u);
    EXPECT_EQ(window.notices[0].text, "");
}

TEST_F(NoticeTest, ShorterTextLeavesNoTraceOfTheLongerOne) {
    tools_commu_send_error(&block, 999, "a long error text that fills the field");
    tools_commu_send_status(&block, 83);
    EXPECT_STREQ(block.Text, "Downing the MBR.");
    EXPECT_EQ(std::string(block.Text, sizeof block.Text).find("fills"), std::string::npos);
    EXPECT_EQ(window.codes(VD_NOTICE_STATUS), (std::vector<uint32_t>{83}));
}

TEST_F(NoticeTest, StatusTexts) {
    EXPECT_STREQ(tools_status_text(86), "Downing the PART0.");
    EXPECT_STREQ(tools_status_text(96), "Downing the PARTA.");
    EXPECT_STREQ(tools_status_text(97), "Downing the PARTB.");
    EXPECT_STREQ(tools_status_text(98), "");
    EXPECT_STREQ(tools_status_text(84), "Downing update boot.");
}

TEST_F(NoticeTest, ErrorTextLongerThanTheFieldIsNotSent) {
    const std::string text(513, 'e');
    EXPECT_EQ(tools_commu_send_error(&block, 5, text.c_str()), -1);
    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(tools_commu_send_error(&block, 5, std::string(512, 'e').c_str()), 0);
    EXPECT_EQ(window.notices.size(), 1u);
}

TEST_F(NoticeTest, NumberedErrorsCarryTheirTexts) {
    tools_send_numbered_error(&block, 353);
    EXPECT_STREQ(block.Text, "烧写BOOT1失败");
    EXPECT_EQ(block.Code, 353u);
}

TEST_F(NoticeTest, NoWindowStillFillsTheBlock) {
    block.Hwnd = 0;
    tools_commu_send_status(&block, 84);
    EXPECT_EQ(block.Code, 84u);
    EXPECT_TRUE(window.notices.empty());
}

TEST_F(NoticeTest, LanguageTextIsUsedOnlyWithExactlyTwoIntegerConversions) {
    struct Case {
        const char* text45;
        const char* expected;
    };
    const Case cases[] = {
        {"Remaining %d min %d s", "Remaining 5 min 36 s"},
        {"%d:%02d left (100%%)", "5:36 left (100%)"},
        {"shrt %d%d", "Left 5 minute 36 second"},                  // 9 characters: too short
        {"Remaining %s min %d s", "Left 5 minute 36 second"},      // a text conversion
        {"Remaining %d min %d s %d", "Left 5 minute 36 second"},   // three conversions
        {"Remaining %d min %n s", "Left 5 minute 36 second"},      // a writing conversion
        {"Remaining minutes only %d", "Left 5 minute 36 second"},  // one conversion
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text45);
        library_state_reset();
        use_language_text(c.text45);
        EXPECT_EQ(tools_commu_left_time(kGiB, 100), c.expected);
    }
}

TEST_F(NoticeTest, LanguageModuleMissingFallsBackToBuiltInTexts) {
    // No plug-in centre in a scratch program directory: the check fails and the built-in text stays.
    EXPECT_EQ(tools_commu_left_time(kGiB, 100), "Left 5 minute 36 second");
}

}  // namespace
}  // namespace vd::test
