/*
 * Checks that GetModuleDir joins the program directory, a slash and a sub-path, returning the
 * length without the NUL, or -1 when the result does not fit.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "common/module_dir.h"
#include "platform/module.h"

namespace {

TEST(GetModuleDir, JoinsTheProgramDirectoryAndSubPath) {
    vd_set_program_dir("/opt/vardo");
    struct Case {
        const char* sub_path;
        const char* expected;
    } cases[] = {{"", "/opt/vardo/"},
                 {nullptr, "/opt/vardo/"},
                 {"lang.ini", "/opt/vardo/lang.ini"},
                 {"config/global.ini", "/opt/vardo/config/global.ini"}};
    for (const Case& c : cases) {
        char out[260];
        EXPECT_EQ(GetModuleDir(c.sub_path, out, sizeof out), int(strlen(c.expected)));
        EXPECT_STREQ(out, c.expected);
    }
    // The program directory is set outside the test object, so it is cleared again for whatever
    // runs next.
    vd_set_program_dir(nullptr);
}

TEST(GetModuleDir, FailsRatherThanTruncating) {
    vd_set_program_dir("/opt/vardo");
    char out[20];
    EXPECT_EQ(GetModuleDir("lang.ini", out, 20), 19);  // exactly fits: 19 characters and NUL
    // One character more than above: 20 characters and the NUL need 21 bytes.
    EXPECT_EQ(GetModuleDir("lang.ini2", out, 20), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetModuleDir("x", nullptr, 20), -1);
    vd_set_program_dir(nullptr);
}

}  // namespace
