// The language texts through the real plug-in centre and language module of the program folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include "host_notice.h"
#include "language_texts.h"
#include "tools_state.h"

namespace vd::test {
namespace {

using namespace vd::tools;

TEST(LanguageTest, TextsComeFromTheLanguageFileWithoutChangingTheCurrentFolder) {
    library_state_reset();
    char before[4096], after[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_TRUE(exist_multiple_lang_tips());
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
    const std::string text45 = tools_fetch_language_text(45, 10);
    EXPECT_TRUE(format_has_int_conversions(text45, 2)) << text45;
    EXPECT_GE(tools_fetch_language_text(43, 10).size(), 10u);
    EXPECT_FALSE(tools_commu_left_time(1ull << 30, 100).empty());
}

}  // namespace
}  // namespace vd::test
