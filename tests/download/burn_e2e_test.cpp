// End to end: the command library extracts and runs our download library from the demonstration
// image against vardo-devsim in another process.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "e2e_fixture.h"
#include "notice_window.h"
#include "platform/module.h"
#include "platform/process.h"
#include "sim/programs.h"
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

// The FEL phase failing at each of its steps: Fel2Fes gives -1 without a hang, every handle is
// closed and the device stays in FEL, where a clean switch still works afterwards.
TEST_F(BurnE2eTest, Fel2FesFailuresLeaveTheDeviceInFel) {
    start_device("fel");
    const auto in_fel = [&] {
        DeviceStatus s{};
        return command->GetDeviceStatus(device_path().c_str(), &s) == 0 && s.mode == VD_DEVICE_MODE_FEL;
    };
    // fes1 that never reports DRAM: the library gives up after its five polls.
    const std::string mute =
        demo_with(*this, "mute-fes1.img",
                  {{"FES     ", "FES_1-0000000000", "", firmware::make_fes1(8192, VD_SIM_NEVER)}});
    ASSERT_EQ(command->Fel2Fes(device_path().c_str(), image, mute.c_str()), -1);
    unlink(mute.c_str());
    EXPECT_TRUE(device_handles_closed());
    EXPECT_TRUE(in_fel());
    // Where each step's first request falls; a clean switch reads the DRAM log once, so u-boot
    // starts right after the first read.
    const std::vector<uint16_t> requests = request_codes();
    const auto nth_of = [&](uint16_t code, int nth) { return nth_request(requests, code, nth); };
    struct Case {
        const char* label;
        uint32_t at;
        uint16_t request;  // the request the fault must hit
    };
    const uint32_t first_read = nth_of(FEX_CMD_fel_up, 0);
    const Case cases[] = {
        {"clearing the DRAM log", nth_of(FEX_CMD_fel_down, 0), FEX_CMD_fel_down},
        {"writing fes1", nth_of(FEX_CMD_fel_down, 1), FEX_CMD_fel_down},
        {"running fes1", nth_of(FEX_CMD_fel_run, 0), FEX_CMD_fel_run},
        {"writing u-boot", first_read ? first_read + 1 : 0, FEX_CMD_fel_down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_GT(c.at, 0u);
        ASSERT_TRUE(arm_fault("fault fail at=" + std::to_string(c.at)));
        const int before = open_descriptors();
        EXPECT_EQ(command->Fel2Fes(device_path().c_str(), image, demo_image.c_str()), -1);
        EXPECT_EQ(faulted_request(), c.request);
        EXPECT_EQ(open_descriptors(), before);
        EXPECT_TRUE(device_handles_closed());
        EXPECT_TRUE(in_fel());
    }
    devsim.Control("clear-faults");
    ASSERT_EQ(command->Fel2Fes(device_path().c_str(), image, demo_image.c_str()), 0);
    EXPECT_TRUE(wait_for_mode(VD_DEVICE_MODE_FES));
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

// Debian's simg2img is the oracle of the sparse partitions: the device's flash holds its expansion.
TEST_F(BurnE2eTest, SparsePartitionsOnTheDeviceAreSimg2imgsExpansion) {
    start_device("fes");
    ASSERT_EQ(burn(demo_image, 0, 0, 0), 0);
    int sparse_items = 0;
    for (const firmware::DemoPartition& p : demo.partitions) {
        if (p.item.size() < 28 || vd_le32(p.item.data()) != 0xED26FF3Au) continue;
        SCOPED_TRACE(p.map.name);
        ++sparse_items;
        const std::string in = scratch + "/part.simg", out = scratch + "/part.raw";
        {
            std::ofstream file(in, std::ios::binary);
            file.write(reinterpret_cast<const char*>(p.item.data()),
                       static_cast<std::streamsize>(p.item.size()));
        }
        VdProcessOptions options;
        options.argv = {"simg2img", in, out};
        options.timeout_ms = 60000;
        const VdProcessResult r = vd_process_run(options);
        ASSERT_TRUE(r.ok()) << r.error_output;
        std::ifstream file(out, std::ios::binary);
        const std::vector<uint8_t> expanded{std::istreambuf_iterator<char>(file), {}};
        unlink(in.c_str());
        unlink(out.c_str());
        ASSERT_FALSE(expanded.empty());
        EXPECT_TRUE(flash(p.map.addrlo, expanded.size()) == expanded);
    }
    EXPECT_GT(sparse_items, 0);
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

int reject_private(const void*, uint32_t, TOOL_THREAD_PARA_t*) {
    return 1;
}

// The library's own failures, seen by a host window: the numbered errors and the result of each.
TEST_F(ToolTableE2eTest, FailuresReachTheWindowWithTheirNumbers) {
    start_device("fes");
    struct Case {
        const char* label;
        const char* fault;  // armed before the run, "" for none
        uint32_t mode;
        uintptr_t bitmap;
        int result;
        std::vector<uint32_t> errors;
        uint16_t request;  // the request the fault hits, 0 for none
    };
    const uintptr_t accept = reinterpret_cast<uintptr_t>(&accept_private);
    const Case cases[] = {
        {"blank device in ship-product mode", "", VD_WORK_MODE_SHIP_PRODUCT, accept, -1, {368, 264}, 0},
        {"device that does not open", "fault refuse-open count=1", 0, 0, 1703, {259}, 0},
        {"erase-key command refused",
         "fault fail at=1",
         VD_WORK_MODE_ERASE_KEY,
         0,
         265,
         {265},
         cmd_fes_erase_key},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(arm_fault(c.fault));
        NoticeWindow window;
        EXPECT_EQ(run(c.mode, c.bitmap, window.handle()), c.result);
        EXPECT_EQ(faulted_request(), c.request);
        EXPECT_EQ(window.codes(VD_NOTICE_ERROR), c.errors);
        EXPECT_TRUE(device_handles_closed());
        for (uint16_t code : fes_codes()) EXPECT_NE(code, FEX_CMD_fes_down);
    }
    // A host check that rejects the device's private data: no burn, and the device is told to
    // stop (next work with b = 0).
    devsim.Control("clear-faults");
    ASSERT_EQ(run(0, 0), 0);  // the device now holds an intact MBR
    devsim.Control("clear-transcript");
    NoticeWindow window;
    EXPECT_EQ(run(VD_WORK_MODE_SHIP_PRODUCT, reinterpret_cast<uintptr_t>(&reject_private), window.handle()),
              -1);
    EXPECT_EQ(window.codes(VD_NOTICE_ERROR), (std::vector<uint32_t>{263, 264}));
    EXPECT_TRUE(device_handles_closed());
    const std::vector<uint16_t> codes = fes_codes();
    for (uint16_t code : codes) EXPECT_NE(code, FEX_CMD_fes_down);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), FEX_CMD_fes_exit);
    for (const auto& e : devsim.Transcript("dev0"))
        if (e.kind == vd::sim::EntryKind::Fes && e.command == FEX_CMD_fes_exit) {
            EXPECT_EQ(e.a, static_cast<uint32_t>(VD_WORK_MODE_SHIP_PRODUCT));
            EXPECT_EQ(e.b, 0u);
        }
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
    const std::vector<uint16_t> clean = request_codes();
    const auto nth_of = [&](uint16_t code, int nth) { return nth_request(clean, code, nth); };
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
        ASSERT_TRUE(arm_fault("fault fail at=" + std::to_string(c.at)));
        const int before = open_descriptors();
        EXPECT_EQ(burn(demo_image, 0, 0, 0), c.result);
        EXPECT_EQ(open_descriptors(), before);
        EXPECT_TRUE(device_handles_closed());
    }
    devsim.Control("clear-faults");
    devsim.Control("fault refuse-open count=0");
    EXPECT_EQ(burn(demo_image, 0, 0, 0), -101);  // the session itself cannot connect
}

TEST_F(BurnE2eTest, BadImageItemsGiveTheirStepsError) {
    start_device("fes");
    std::vector<uint8_t> bad_map = demo.dlmap;
    bad_map[100] ^= 1;
    const std::vector<uint8_t>& sparse = demo.partitions[2].item;  // the sparse system image
    ASSERT_GT(sparse.size(), 1000u);
    const std::vector<uint8_t> truncated(sparse.begin(), sparse.end() - 1000);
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
