// Parameter values and parameter files of test programs.
#include <gtest/gtest.h>

#include <string>

#include <vd/le.h>

#include "parameter_file.h"
#include "test_files.h"

namespace vd::command::test {
namespace {

TEST(CommandParameterValue, HexadecimalOnlyWithAnXInSecondPlace) {
    struct Case {
        const char* text;
        uint32_t value;
    };
    for (const Case& c : {Case{"0x1F", 31}, Case{"0X1f", 31}, Case{"31", 31}, Case{"x1F", 0}, Case{"0x", 0},
                          Case{"", 0}, Case{"abc", 0}, Case{"  42", 42}, Case{"12ab", 12}, Case{"0x1G", 1},
                          Case{"1x5", 1}, Case{"4294967295", 0xFFFFFFFFu}, Case{"4294967296", 0xFFFFFFFFu},
                          Case{"99999999999999999999999", 0xFFFFFFFFu}, Case{"0x100000000", 0xFFFFFFFFu},
                          Case{"0xFFFFFFFF", 0xFFFFFFFFu}, Case{"-1", 0}}) {
        EXPECT_EQ(parseParameterValue(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(CommandParameterFile, ValuesInKeyOrderAsLittleEndianWords) {
    TestFolder files;
    std::string par = files.write("a.par", "; case\n[paras]\nz=0x10\na=16\nm=0x\n\n[next]\nk=7\n");
    uint8_t area[kParameterAreaBytes];
    ASSERT_EQ(readParameterFile(par.c_str(), area), 12u);
    EXPECT_EQ(vd_le32(area), 16u);
    EXPECT_EQ(vd_le32(area + 4), 16u);
    EXPECT_EQ(vd_le32(area + 8), 0u);
    EXPECT_EQ(vd_le32(area + 12), 0u);
}

TEST(CommandParameterFile, NoFileNoSectionNoKeysGiveNothing) {
    TestFolder files;
    uint8_t area[kParameterAreaBytes];
    EXPECT_EQ(readParameterFile(nullptr, area), 0u);
    EXPECT_EQ(readParameterFile((files.path() + "/none.par").c_str(), area), 0u);
    EXPECT_EQ(readParameterFile(files.write("b.par", "[other]\nx=1\n").c_str(), area), 0u);
    EXPECT_EQ(readParameterFile(files.write("c.par", "[paras]\n").c_str(), area), 0u);
}

TEST(CommandParameterFile, AKeyListLongerThanItsBufferIsCutNotOverrun) {
    TestFolder files;
    std::string text = "[paras]\n";
    for (int i = 0; i < 4000; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    uint8_t area[kParameterAreaBytes];
    size_t bytes = readParameterFile(files.write("many.par", text).c_str(), area);
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(bytes, kParameterAreaBytes);
    EXPECT_EQ(vd_le32(area + 4 * 100), 100u);
}

}  // namespace
}  // namespace vd::command::test
