// config/global.ini of the main program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "program_dir.h"
#include "settings.h"

namespace vardodebug {
namespace {

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = vd::test::MakePrivateTempDir("settings");
        ASSERT_FALSE(root_.empty());
        path_ = root_ + "/global.ini";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void Write(const std::string& text) { std::ofstream(path_) << text; }
    std::string root_, path_;
};

TEST_F(SettingsTest, MissingFileAndKeysGiveTheDefaults) {
    MainSettings s = ReadMainSettings(path_);
    EXPECT_EQ(s.felautojumpuboot, 0);
    EXPECT_EQ(s.adbautojumpfel, 0);
    EXPECT_EQ(s.showproppan, 1);
    EXPECT_EQ(s.firmfilepath, "");
}

TEST_F(SettingsTest, SavedValuesAreRead) {
    Write("[global]\nfelautojumpuboot=1\nadbautojumpfel=1\nshowproppan=0\nfirmfilepath=/data/a b.img\n");
    MainSettings s = ReadMainSettings(path_);
    EXPECT_EQ(s.felautojumpuboot, 1);
    EXPECT_EQ(s.adbautojumpfel, 1);
    EXPECT_EQ(s.showproppan, 0);
    EXPECT_EQ(s.firmfilepath, "/data/a b.img");
}

TEST_F(SettingsTest, SavedPathTooLongForItsFieldIsNotShownCut) {
    Write("[global]\nfirmfilepath=/" + std::string(1500, 'p') + "\n");
    EXPECT_EQ(ReadMainSettings(path_).firmfilepath, "");
}

TEST_F(SettingsTest, FirmwarePathsThatWouldBreakTheFileAreRefusedAndNothingIsWritten) {
    Write("[global]\nfirmfilepath=/old.img\nshowproppan=1\n");
    std::string before = vd::test::ReadFile(path_);
    const struct {
        std::string path;
        bool usable;
    } cases[] = {
        {"/fw/a.img", true},
        {"/" + std::string(1022, 'x'), true},  // 1023 bytes: fits the 1024-byte field
        {"/" + std::string(1023, 'x'), false},
        {"", false},
        {"/fw/a.img\nshowproppan=0", false},
        {"/fw/a.img\r", false},
        {std::string("/fw/a\0b.img", 11), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsUsableFirmwarePath(c.path), c.usable);
        if (!c.usable) {
            EXPECT_FALSE(WriteFirmwarePath(path_, c.path));
            EXPECT_EQ(vd::test::ReadFile(path_), before);
        }
    }
    EXPECT_TRUE(WriteFirmwarePath(path_, "/fw/new.img"));
    EXPECT_EQ(ReadMainSettings(path_).firmfilepath, "/fw/new.img");
    EXPECT_EQ(ReadMainSettings(path_).showproppan, 1);
}

TEST_F(SettingsTest, IntegerSettingsAreWrittenAsDigits) {
    ASSERT_TRUE(WriteSetting(path_, "showproppan", 0));
    ASSERT_TRUE(WriteSetting(path_, "felautojumpuboot", 1));
    EXPECT_EQ(vd::test::ReadFile(path_), "[global]\nshowproppan=0\nfelautojumpuboot=1\n");
}

}  // namespace
}  // namespace vardodebug
