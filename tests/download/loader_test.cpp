// The command library's side of the download library: the tool file, loading and unloading, and
// the parameter blocks it fills.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "fake_device.h"
#include "fake_image.h"
#include "library_state.h"
#include "session_fes.h"
#include "tool_library_loader.h"
#include "vd/le.h"

namespace vd::test {
namespace {

using vd::command::CSessionFes;

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool mapped(const char* name) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(name) != std::string::npos;
}

class LoaderTest : public ::testing::Test {
  public:
    void SetUp() override {
        char pattern[] = "/tmp/vd-loader-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd = cwd;
        ASSERT_EQ(chdir(scratch.c_str()), 0);
        vd::command::setTables(FakeDevice::transport(), FakeImage::image_interface());
        ASSERT_TRUE(vd::command::setImagePath("loader.img"));
        fake_library = read_file(VD_FAKE_TOOL_LIBRARY);
        ASSERT_FALSE(fake_library.empty());
        image.add("KJTOOLSB", "xxxxxxxxxxxxxxxx", fake_library);
    }
    void TearDown() override {
        unsetenv("VD_FAKE_TOOL_NO_TABLE");
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
        for (const std::string& f : files()) unlink((scratch + "/" + f).c_str());
        rmdir(scratch.c_str());
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        if (DIR* d = opendir(scratch.c_str())) {
            while (dirent* e = readdir(d))
                if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }
    std::string tool_file() const { return scratch + "/tool.scj"; }

    FakeImage image{"loader.img"};
    std::vector<uint8_t> fake_library;
    std::string scratch, old_cwd;
};

TEST_F(LoaderTest, ToolFileHoldsTheItemAndIsNamedByAbsolutePath) {
    std::string path;
    ASSERT_EQ(vd::command::LoadToolLibraryFile(&path), 0);
    EXPECT_EQ(path, tool_file());
    EXPECT_EQ(read_file(path), fake_library);
    EXPECT_EQ(files(), std::vector<std::string>{"tool.scj"});
    EXPECT_EQ(image.open_items, 0);
    EXPECT_EQ(image.open_images, 0);
}

TEST_F(LoaderTest, FailedCopiesLeaveTheEarlierToolFileAlone) {
    { std::ofstream(tool_file()) << "earlier"; }
    struct Case {
        const char* label;
        void (*spoil)(FakeImage&);
    };
    const Case cases[] = {
        {"short read", [](FakeImage& i) { i.cut_reads("xxxxxxxxxxxxxxxx", 1000); }},
        {"no tool item",
         [](FakeImage& i) {
             i.add("KJTOOLSX", "xxxxxxxxxxxxxxxx", {});
             i.fake_length("xxxxxxxxxxxxxxxx", 0);
         }},
        {"image does not open", [](FakeImage& i) { i.refuse_open = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.spoil(image);
        std::string path;
        EXPECT_EQ(vd::command::LoadToolLibraryFile(&path), -1);
        EXPECT_EQ(read_file(tool_file()), std::vector<uint8_t>({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
        EXPECT_EQ(files(), std::vector<std::string>{"tool.scj"});
    }
}

TEST_F(LoaderTest, MissingToolItemWritesNoToolFile) {
    FakeImage other("loader.img");  // replaces the registered image with an empty one
    std::string path;
    EXPECT_EQ(vd::command::LoadToolLibraryFile(&path), -1);
    EXPECT_TRUE(files().empty());
}

TEST_F(LoaderTest, BurnPassesExactlyTheCallersValues) {
    auto session = std::make_unique<CSessionFes>();
    ASSERT_EQ(vd::command::RunBurn(*session, "loader.img", 8, 2, 0x10000000),
              353);  // the library's own value
    TOOL_THREAD_PARA_t block;
    memcpy(&block, session->toolData() + 64, sizeof block);
    EXPECT_EQ(block.Version, 0x0100);
    EXPECT_EQ(block.Length, sizeof(TOOL_THREAD_PARA_t));
    EXPECT_EQ(block.WorkMode, 8u);
    EXPECT_EQ(block.NextWorkCode, 2u);
    EXPECT_EQ(block.dlbitmap, 0x10000000u);
    EXPECT_EQ(block.Hwnd, 0u);
    EXPECT_EQ(block.ImageOpenMode, 4u);
    EXPECT_STREQ(block.ImagePath, "loader.img");
    EXPECT_EQ(block.DeviceOpenMode, 0x40u);
    EXPECT_EQ(block.reserved5, -1);
    EXPECT_EQ(block.PluginCount, 3u);
    EXPECT_STREQ(block.PluginTable[0].Guid, VD_TOOL_TRANSPORT_GUID);
    EXPECT_EQ(block.PluginTable[0].Interface, FakeDevice::transport());
    EXPECT_STREQ(block.PluginTable[1].Guid, VD_TOOL_IMAGE_GUID);
    EXPECT_EQ(block.PluginTable[1].Interface, FakeImage::image_interface());
    EXPECT_EQ(block.PluginTable[2].Interface, nullptr);
    EXPECT_EQ(block.DlMapBuffer, session->toolData());
    EXPECT_EQ(block.priv_info, nullptr);
    EXPECT_FALSE(mapped("tool.scj"));
}

TEST_F(LoaderTest, SwitchAnswerLandsInTheSwitchingSessionOnly) {
    auto first = std::make_unique<CSessionFes>();
    auto second = std::make_unique<CSessionFes>();
    ASSERT_EQ(vd::command::RunFel2Fes(*first), 0);
    EXPECT_EQ(vd_le32(first->toolData()), 1u);
    EXPECT_EQ(vd_le32(second->toolData()), 0u);
    TOOL_FEL_PARA_t block;
    memcpy(&block, first->toolData() + 64, sizeof block);
    EXPECT_EQ(block.fes, first->fesValue());
    EXPECT_EQ(block.reserved, first->reservedArea());
    EXPECT_EQ(block.efex_if, FakeDevice::transport());
    EXPECT_EQ(block.img_if, FakeImage::image_interface());
    EXPECT_STREQ(block.ImagePath, "loader.img");
    EXPECT_EQ(block.ChooseModeEnable, 0u);
    EXPECT_FALSE(mapped("tool.scj"));
}

TEST_F(LoaderTest, LibraryWithoutTableIsUnloadedAgain) {
    setenv("VD_FAKE_TOOL_NO_TABLE", "1", 1);
    auto session = std::make_unique<CSessionFes>();
    EXPECT_EQ(vd::command::RunFel2Fes(*session), -1);
    EXPECT_EQ(vd::command::RunBurn(*session, "loader.img", 8, 2, 0), -1);
    EXPECT_FALSE(mapped("tool.scj"));
    EXPECT_EQ(vd_le32(session->toolData()), 0u);
}

}  // namespace
}  // namespace vd::test
