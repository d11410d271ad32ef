// The device-access check and the installer script of the device rule.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "driver_install.h"
#include "platform/process.h"
#include "program_dir.h"

namespace vardodebug {
namespace {

class DriverRuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = vd::test::MakePrivateTempDir("rules");
        ASSERT_FALSE(root_.empty());
        std::filesystem::create_directories(root_ + "/a");
        std::filesystem::create_directories(root_ + "/b");
        setenv("VD_UDEV_RULES_DIRS", (root_ + "/missing:" + root_ + "/a:" + root_ + "/b").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VD_UDEV_RULES_DIRS");
        std::filesystem::remove_all(root_);
    }
    std::string root_;
};

TEST_F(DriverRuleTest, FindsADeviceRuleInAnyFolderAndAnyLetterCase) {
    const struct {
        const char* file;
        const char* text;
        int found;
    } cases[] = {
        {"a/10-other.rules", "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"1234\", ATTR{idProduct}==\"efe8\"\n", 0},
        {"a/20-comment.rules", "# ATTR{idVendor}==\"c0de\", ATTR{idProduct}==\"efe8\"\n", 0},
        {"b/60-device.txt", "ATTR{idVendor}==\"c0de\", ATTR{idProduct}==\"efe8\"\n", 0},  // not a rules file
        {"b/70-device.rules",
         "SUBSYSTEM==\"usb\", ATTRS{IDVENDOR}==\"C0DE\", ATTRS{idProduct}==\"EfE8\", MODE=\"0660\"\n", 1},
    };
    EXPECT_EQ(CheckDeviceDriver(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(root_ + "/" + c.file) << c.text;
        EXPECT_EQ(CheckDeviceDriver(), c.found);
    }
}

TEST_F(DriverRuleTest, InstallerScriptWritesARuleTheCheckFinds) {
    std::string script = vd::test::BuiltProgramDir() + "/install-udev-rule.sh";
    ASSERT_TRUE(std::filesystem::exists(script));
    VdProcessOptions options;
    options.argv = {script, "--rules-dir", root_ + "/b", "--no-reload"};
    options.merge_stderr = true;
    options.timeout_ms = 10000;
    VdProcessResult result = vd_process_run(options);
    ASSERT_TRUE(result.ok()) << result.output;
    EXPECT_TRUE(std::filesystem::exists(root_ + "/b/60-vardo-fex.rules"));
    EXPECT_EQ(CheckDeviceDriver(), 1);

    options.argv = {script, "--bogus"};
    result = vd_process_run(options);
    EXPECT_EQ(result.exit_code, 2);
    options.argv = {script, "--rules-dir", root_ + "/none", "--no-reload"};
    EXPECT_FALSE(vd_process_run(options).ok());
}

}  // namespace
}  // namespace vardodebug
