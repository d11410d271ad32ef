// End to end: the command library extracts and runs our download library from the demonstration
// image against vardo-devsim in another process.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "e2e_fixture.h"
#include "notice_window.h"
#include "platform/module.h"
#include "vd/le.h"
#include "vdimage/writer.h"

namespace vd::test {
namespace {

bool tool_library_mapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("tool.scj") != std::string::npos;
}

// A copy of the demonstration image with some items replaced (in the scratch folder).
std::string demo_with(const BurnE2eTest& t, const std::string& name,
                      std::vector<vdimage::Replacement> replace) {
    const std::string path = t.scratch + "/" + name;
    std::string error;
    EXPECT_TRUE(vdimage::CopyImageReplacing(t.demo_image, path, replace, &error)) << error;
    return path;
}

TEST_F(BurnE2eTest, Fel2FesBringsTheDeviceBackAsFes) {
    start_device("fel");
    ASSERT_EQ(command->Fel2Fes(device_path().c_str(), image, demo_image.c_str()), 0);
    EXPECT_TRUE(wait_for_mode(VD_DEVICE_MODE_FES));
    // The tool file is in the current folder, whole, and the library is unloaded again.
    std::ifstream tool(scratch + "/tool.scj", std::ios::binary | std::ios::ate);
    EXPECT_GT(static_cast<long>(tool.tellg()), 100000);
    EXPECT_FALSE(tool_library_mapped());
    EXPECT_EQ(access((scratch + "/.tool.scj").c_str(), F_OK), -1);
}

TEST_F(BurnE2eTest, Fel2FesWithoutToolItemWritesNoToolFile) {
    start_device("fel");
    vdimage::ImageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddFromMemory("FES     ", "FES_1-0000000000", demo.fes1, &error));
    const std::string path = scratch + "/no-tool.img";
    ASSERT_TRUE(writer.Write(path, &error)) << error;
    EXPECT_EQ(command->Fel2Fes(device_path().c_str(), image, path.c_str()), -1);
    EXPECT_EQ(access((scratch + "/tool.scj").c_str(), F_OK), -1);
    for (const auto& e : devsim.Transcript("dev0")) EXPECT_NE(e.kind, vd::sim::EntryKind::Fes);
}

TEST_F(BurnE2eTest, Fel2FesThenBurnByTheDownloadMap) {
    start_device("fel");
    ASSERT_EQ(command->Fel2Fes(device_path().c_str(), image, demo_image.c_str()), 0);
    ASSERT_TRUE(wait_for_mode(VD_DEVICE_MODE_FES));
    const int before = open_descriptors();
    ASSERT_EQ(burn(demo_image, VD_WORK_MODE_BY_MAP, 0, 0), 0);
    EXPECT_EQ(open_descriptors(), before);
    expect_demo_burned(false);  // UDISK is not sent in work mode 8
    EXPECT_FALSE(tool_library_mapped());
}

TEST_F(BurnE2eTest, PlainBurnSendsEveryPartitionAndEndsWithNextWork) {
    start_device("fes");
    ASSERT_EQ(burn(demo_image, 0, 2, 0), 0);
    expect_demo_burned();
    EXPECT_NE(status().find("next-work 0x2\n"), std::string::npos) << status();
    const std::vector<uint16_t> codes = fes_codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), FEX_CMD_fes_exit);
}

TEST_F(BurnE2eTest, BitmapSelectsEntriesAndBootOnlyBitmapSkipsTheMbr) {
    start_device("fes");
    ASSERT_EQ(burn(demo_image, VD_WORK_MODE_BY_MAP, 0, 0x2), 0);  // entry 1: env only
    const firmware::DemoPartition& env = demo.partitions[1];
    EXPECT_TRUE(flash(env.map.addrlo, env.expanded.size()) == env.expanded);
    const firmware::DemoPartition& boot = demo.partitions[0];
    EXPECT_TRUE(flash(boot.map.addrlo, 4096) == std::vector<uint8_t>(4096, 0));
    devsim.Control("clear-transcript");
    ASSERT_EQ(burn(demo_image, VD_WORK_MODE_BY_MAP, 0, 0x80000000u), 0);
    for (const auto& e : devsim.Transcript("dev0"))
        if (e.kind == vd::sim::EntryKind::Fes && e.command == FEX_CMD_fes_down) {
            EXPECT_NE(e.c & 0xFFFF, static_cast<uint32_t>(FES_TAG_MBR));
        }
}

TEST_F(BurnE2eTest, EraseKeysOnly) {
    start_device("fes");
    ASSERT_EQ(burn(demo_image, VD_WORK_MODE_ERASE_KEY, 0, 0), 0);
    EXPECT_EQ(fes_codes(), (std::vector<uint16_t>{cmd_fes_erase_key, FEX_CMD_fes_exit}));
    EXPECT_NE(status().find("keys-erased 1"), std::string::npos) << status();
}

TEST_F(BurnE2eTest, ShipProductWithoutHostCheckFailsBeforeBurning) {
    start_device("fes");
    // The command library passes a bitmap, not a check function: the check cannot pass.
    EXPECT_EQ(burn(demo_image, VD_WORK_MODE_SHIP_PRODUCT, 2, 0), -1);
    for (uint16_t code : fes_codes()) EXPECT_NE(code, FEX_CMD_fes_down);
}

// Work modes 10 and 16 carry pointers in dlbitmap, so they are driven through the download
// library's own table (loaded from the image's tool file as the command library does).
class ToolTableE2eTest : public BurnE2eTest {
  public:
    void SetUp() override {
        BurnE2eTest::SetUp();
        ASSERT_EQ(command->SetParam(nullptr, 1, demo_image.c_str()), -2);
        module = vd_module_load((vd_program_dir() + "/tools.so").c_str());
        ASSERT_NE(module, nullptr) << vd_module_error();
        table = reinterpret_cast<ToolGetInterfaceFn>(vd_module_symbol(module, "GetInterface"))(
            VD_TOOL_LIBRARY_GUID);
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override {
        vd_module_unload(module);
        BurnE2eTest::TearDown();
    }
    int run(uint32_t mode, uintptr_t bitmap, uintptr_t window = 0) {
        TOOL_THREAD_PARA_t block{};
        block.Hwnd = window;
        block.Version = VD_TOOL_PARA_VERSION;
        block.Length = sizeof block;
        block.WorkMode = mode;
        block.ImageOpenMode = VD_TOOL_IMAGE_OPEN_FILE;
        strcpy(block.ImagePath, demo_image.c_str());
        block.DeviceOpenMode = VD_TOOL_DEVICE_OPEN_MODE;
        strcpy(block.DevicePath, device_path().c_str());
        block.reserved5 = -1;
        PluginEntry rows[3] = {};
        strcpy(rows[0].Guid, VD_TOOL_TRANSPORT_GUID);
        rows[0].Interface = transport;
        strcpy(rows[1].Guid, VD_TOOL_IMAGE_GUID);
        rows[1].Interface = image;
        block.PluginCount = 3;
        block.PluginTable = rows;
        block.DlMapBuffer = map_buffer.data();
        block.dlbitmap = bitmap;
        return table->fes_thread(&block);
    }
    void* module = nullptr;
    const ToolLibraryInterface* table = nullptr;
    std::vector<uint8_t> map_buffer = std::vector<uint8_t>(131076);
};

int g_checked = 0;
int accept_private(const void* data, uint32_t length, TOOL_THREAD_PARA_t*) {
    ++g_checked;
    return data && length == 0x100000 ? 0 : 1;
}

TEST_F(ToolTableE2eTest, ShipProductChecksTheDevicesPrivateDataThenBurns) {
    start_device("fes");
    // The device already holds an intact MBR (from an earlier burn).
    ASSERT_EQ(run(0, 0), 0);
    devsim.Control("clear-transcript");
    g_checked = 0;
    ASSERT_EQ(run(VD_WORK_MODE_SHIP_PRODUCT, reinterpret_cast<uintptr_t>(&accept_private)), 0);
    EXPECT_EQ(g_checked, 1);
    expect_demo_burned();
}

TEST_F(ToolTableE2eTest, PrivateDataModeWritesTheHead) {
    start_device("fes");
    std::vector<uint8_t> head(24 + 700);
    memcpy(head.data(), "vdpdata", 8);
    vd_put_le32(head.data() + 12, 1);
    vd_put_le32(head.data() + 16, 700);
    const std::vector<uint8_t> data = firmware::pattern(700, 77);
    memcpy(head.data() + 24, data.data(), data.size());
    NoticeWindow window;
    ASSERT_EQ(run(VD_WORK_MODE_PRIVATE_DATA, reinterpret_cast<uintptr_t>(head.data()), window.handle()), 0);
    expect_demo_burned();
    // Four entries: a step of 19 from 10; then the boot steps and the end.
    EXPECT_EQ(window.percents(), (std::vector<uint32_t>{1, 3, 7, 10, 29, 48, 67, 86, 88, 93, 98, 100}));
    EXPECT_EQ(window.codes(VD_NOTICE_STATUS), (std::vector<uint32_t>{83, 86, 87, 88, 89, 84}));
    EXPECT_EQ(window.notices.back().kind, static_cast<uint32_t>(VD_NOTICE_FINISH));
    EXPECT_TRUE(window.codes(VD_NOTICE_ERROR).empty());
    EXPECT_TRUE(flash(83968, 700) == data);  // the MBR's "private" partition
}

// Each step of the burn with a fault of the device or the image: the step's error, every handle
// closed, no hang.
TEST_F(BurnE2eTest, InjectedFaultsGiveEachStepsError) {
    start_device("fes");
    ASSERT_EQ(burn(demo_image, 0, 0, 0), 0);
    // Where each step's first transaction falls in a clean burn (counting the session's own
    // verify request at its connect).
    devsim.Control("clear-transcript");
    ASSERT_EQ(burn(demo_image, 0, 0, 0), 0);
    std::vector<vd::sim::TranscriptEntry> clean;
    for (const auto& e : devsim.Transcript("dev0"))
        if (e.kind == vd::sim::EntryKind::Fes || e.kind == vd::sim::EntryKind::Fel) clean.push_back(e);
    const auto nth_of = [&](uint16_t code, int nth) -> uint32_t {
        for (size_t i = 0; i < clean.size(); ++i)
            if (clean[i].kind == vd::sim::EntryKind::Fes && clean[i].command == code && nth-- == 0)
                return static_cast<uint32_t>(i + 1);
        return 0;
    };
    struct Case {
        const char* label;
        uint32_t at;
        int result;
    };
    const Case cases[] = {
        {"storage query of the MBR step", nth_of(FEX_CMD_fes_query_storage, 0), 354},
        {"flash on of the partition loop", nth_of(FEX_CMD_fes_flash_set_on, 0), 356},
        {"partition checksum", nth_of(FEX_CMD_fes_verify, 0), 356},
        {"secure query of boot1", nth_of(FEX_CMD_fes_query_secure, 0), 353},
        {"secure query of boot0", nth_of(FEX_CMD_fes_query_secure, 1), 352},
        {"next work", nth_of(FEX_CMD_fes_exit, 0), 357},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_GT(c.at, 0u);
        devsim.Control("clear-faults");
        devsim.Control("clear-transcript");
        ASSERT_EQ(devsim.Control("fault fail at=" + std::to_string(c.at)).rfind("ok", 0), 0u);
        const int before = open_descriptors();
        EXPECT_EQ(burn(demo_image, 0, 0, 0), c.result);
        EXPECT_EQ(open_descriptors(), before);
        // The device sees a close when it notices the socket end: wait for it a little.
        int opens = 0, closes = 0;
        for (int attempt = 0; attempt < 40; ++attempt) {
            opens = closes = 0;
            for (const auto& e : devsim.Transcript("dev0")) {
                opens += e.kind == vd::sim::EntryKind::Open;
                closes += e.kind == vd::sim::EntryKind::Close;
            }
            if (opens == closes) break;
            usleep(50000);
        }
        EXPECT_EQ(opens, closes);
    }
    devsim.Control("clear-faults");
    devsim.Control("fault refuse-open count=0");
    EXPECT_EQ(burn(demo_image, 0, 0, 0), -101);  // the session itself cannot connect
}

TEST_F(BurnE2eTest, BadImageItemsGiveTheirStepsError) {
    start_device("fes");
    std::vector<uint8_t> bad_map = demo.dlmap;
    bad_map[100] ^= 1;
    std::vector<uint8_t> truncated = demo.partitions[2].item;  // the sparse system image
    truncated.resize(truncated.size() - 1000);
    struct Case {
        const char* label;
        std::vector<vdimage::Replacement> replace;
        int result;
    };
    const Case cases[] = {
        {"download map CRC", {{"12345678", "1234567890DLINFO", "", bad_map}}, 262},
        {"truncated sparse partition", {{"RFSFAT16", "system_fex", "", truncated}}, 356},
        {"boot0 missing for the storage type",
         {{"12345678", "1234567890BOOT_0", "", std::vector<uint8_t>(5u << 20)}},
         352},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = demo_with(*this, "bad.img", c.replace);
        EXPECT_EQ(burn(path, 0, 0, 0), c.result);
        unlink(path.c_str());
    }
    EXPECT_EQ(burn(scratch + "/missing.img", 0, 0, 0), -1);  // no tool file: nothing sent
}

}  // namespace
}  // namespace vd::test
