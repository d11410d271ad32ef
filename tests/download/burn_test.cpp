// The burn step machine in every work mode, its notices, numbered errors and results.
#include <string.h>

#include "download_fixture.h"
#include "fes_thread.h"
#include "notice_window.h"
#include "vd/le.h"

namespace vd::test {
namespace {

using namespace vd::tools;

class BurnTest : public DownloadTest {
  public:
    void SetUp() override {
        DownloadTest::SetUp();
        fill_block(VD_WORK_MODE_BY_MAP);
        block.Hwnd = window.handle();
        block.NextWorkCode = 2;
        part = firmware::pattern(70000, 4);
        map_rows = {add_raw("env", 3000, 200, part, true)};
        mbr_rows = {{"env", "DISK", 3000, 200}, {"private", "DISK", 5000, 2048}, {"UDISK", "DISK", 8000, 0}};
        add_tables(map_rows, mbr_rows);
        add_boot_items();
    }
    int burn() {
        block.priv_info = nullptr;
        return fes_thread(&block);
    }
    void expect_closed() {
        EXPECT_EQ(device.open_handles, 0);
        EXPECT_EQ(image.open_images, 0);
        EXPECT_EQ(image.open_items, 0);
    }
    std::vector<uint16_t> codes() const {
        std::vector<uint16_t> out;
        for (const Transaction& t : device.transcript) out.push_back(t.code);
        return out;
    }
    NoticeWindow window;
    std::vector<uint8_t> part;
    std::vector<firmware::DownloadMapRow> map_rows;
    std::vector<firmware::MbrRow> mbr_rows;
};

TEST_F(BurnTest, PlainBurnLandsEverythingAndReportsEachStep) {
    ASSERT_NE(window.handle(), 0u);
    ASSERT_EQ(burn(), 0) << output();
    EXPECT_EQ(device.flash(3000, part.size()), part);
    EXPECT_EQ(device.tagged[FES_TAG_MBR], firmware::build_mbr(mbr_rows));
    EXPECT_EQ(device.tagged[FES_TAG_BOOT1], std::vector<uint8_t>(3000, 0xB1));
    EXPECT_EQ(device.tagged[FES_TAG_BOOT0], std::vector<uint8_t>(2000, 0xB0));
    EXPECT_EQ(window.percents(), (std::vector<uint32_t>{1, 3, 7, 10, 88, 88, 93, 98, 100}));
    EXPECT_EQ(window.codes(VD_NOTICE_STATUS), (std::vector<uint32_t>{83, 86, 84}));
    EXPECT_EQ(window.notices.back().kind, static_cast<uint32_t>(VD_NOTICE_FINISH));
    const Transaction last = device.transcript.back();
    EXPECT_EQ(last.code, FEX_CMD_fes_exit);
    EXPECT_EQ(last.a, static_cast<uint32_t>(VD_WORK_MODE_BY_MAP));
    EXPECT_EQ(last.b, 2u);
    expect_closed();
}

TEST_F(BurnTest, EraseFlagGoesFirstInWorkModeEight) {
    vd_put_le32(dlmap_buffer.data(), 1);
    ASSERT_EQ(burn(), 0);
    const auto downs = sent(FEX_CMD_fes_down);
    ASSERT_FALSE(downs.empty());
    EXPECT_EQ(downs[0].c, static_cast<uint32_t>(FES_TAG_ERASE_FLAG + FES_TAG_FINISH));
    EXPECT_EQ(device.tagged[FES_TAG_ERASE_FLAG][0], 1);
}

TEST_F(BurnTest, EachFailedStepGivesItsErrorTwiceAndClosesEverything) {
    struct Case {
        const char* label;
        void (*spoil)(BurnTest&);
        int result;
    };
    const Case cases[] = {
        {"download map",
         [](BurnTest& t) { t.image.add("12345678", "1234567890DLINFO", std::vector<uint8_t>(10)); }, 262},
        {"storage query", [](BurnTest& t) { t.device.fail_code = FEX_CMD_fes_query_storage; }, 354},
        {"mbr", [](BurnTest& t) { t.device.verify_status_crc = 1; }, 354},
        {"partition", [](BurnTest& t) { t.device.verify_offset = 1; }, 356},
        {"boot1", [](BurnTest& t) { t.device.fail_code = FEX_CMD_fes_query_secure; }, 353},
        {"boot0",
         [](BurnTest& t) {
             t.device.fail_code = FEX_CMD_fes_query_secure;
             t.device.fail_code_after = 1;
         },
         352},
        {"next work", [](BurnTest& t) { t.device.fail_code = FEX_CMD_fes_exit; }, 357},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        device.clear();
        device.fail_code = 0;
        device.fail_code_after = 0;
        device.verify_status_crc = 0;
        device.verify_offset = 0;
        add_tables(map_rows, mbr_rows);
        window.notices.clear();
        c.spoil(*this);
        EXPECT_EQ(burn(), c.result);
        EXPECT_EQ(window.codes(VD_NOTICE_ERROR),
                  (std::vector<uint32_t>{static_cast<uint32_t>(c.result), static_cast<uint32_t>(c.result)}));
        EXPECT_TRUE(printed("update failed"));
        if (c.result != 357) {
            for (const Transaction& t : device.transcript) EXPECT_NE(t.code, FEX_CMD_fes_exit);
        }
        expect_closed();
    }
}

TEST_F(BurnTest, FailedFlashOffFailsThePartitionStep) {
    device.fail_code = FEX_CMD_fes_flash_set_off;
    EXPECT_EQ(burn(), 356);
    expect_closed();
}

TEST_F(BurnTest, ImageThatDoesNotOpenNeverTouchesTheDevice) {
    image.refuse_open = true;
    EXPECT_EQ(burn(), 1689);
    EXPECT_EQ(window.codes(VD_NOTICE_ERROR), (std::vector<uint32_t>{257}));
    EXPECT_EQ(device.opens, 0);
}

TEST_F(BurnTest, DeviceThatDoesNotOpenClosesTheImage) {
    device.refuse_open = true;
    EXPECT_EQ(burn(), 1703);
    EXPECT_EQ(window.codes(VD_NOTICE_ERROR), (std::vector<uint32_t>{259}));
    expect_closed();
    block.DeviceOpenMode = 0x80;
    device.refuse_open = false;
    EXPECT_EQ(burn(), 1703);
    EXPECT_EQ(device.opens, 0);
}

TEST_F(BurnTest, DeviceThatDoesNotCloseGives1868) {
    device.refuse_close = true;
    EXPECT_EQ(burn(), 1868);
    EXPECT_EQ(window.codes(VD_NOTICE_ERROR), (std::vector<uint32_t>{260}));
    EXPECT_EQ(image.open_images, 0);
}

TEST_F(BurnTest, UnusableBlocksAreRefusedBeforeAnythingIsWritten) {
    EXPECT_EQ(fes_thread(nullptr), 1666);
    struct Case {
        const char* label;
        uint32_t mode;
        void (*spoil)(TOOL_THREAD_PARA_t&);
        int result;
    };
    const Case cases[] = {
        {"version 0x0101", 0, [](TOOL_THREAD_PARA_t& b) { b.Version = 0x0101; }, 1672},
        {"length one short", 0, [](TOOL_THREAD_PARA_t& b) { b.Length = sizeof b - 1; }, 1672},
        {"length of the 32-bit block", 0, [](TOOL_THREAD_PARA_t& b) { b.Length = 1800; }, 1672},
        {"no download map buffer", 0, [](TOOL_THREAD_PARA_t& b) { b.DlMapBuffer = nullptr; }, 1672},
        {"image path without end", 0,
         [](TOOL_THREAD_PARA_t& b) { memset(b.ImagePath, 'x', sizeof b.ImagePath); }, 1672},
        {"erase keys, bad version", 32, [](TOOL_THREAD_PARA_t& b) { b.Version = 0; }, 1573},
        {"ship product, bad length", 10, [](TOOL_THREAD_PARA_t& b) { b.Length = 0; }, 1194},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fill_block(c.mode);
        c.spoil(block);
        block.Percent = 77;
        EXPECT_EQ(fes_thread(&block), c.result);
        EXPECT_EQ(block.priv_info, nullptr);
        EXPECT_EQ(block.Percent, 77u);
    }
    EXPECT_EQ(device.opens, 0);
}

TEST_F(BurnTest, MissingInterfacesOrAReusedBlockGiveError256) {
    struct Case {
        const char* label;
        void (*spoil)(BurnTest&);
    };
    const Case cases[] = {
        {"no rows", [](BurnTest& t) { t.block.PluginCount = 0; }},
        {"no transport row", [](BurnTest& t) { t.rows[0].Guid[3] = 'X'; }},
        {"block passed again", [](BurnTest& t) { t.block.priv_info = &t.block; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fill_block(VD_WORK_MODE_BY_MAP);
        block.Hwnd = window.handle();
        window.notices.clear();
        c.spoil(*this);
        EXPECT_EQ(fes_thread(&block), 4);
        EXPECT_EQ(window.codes(VD_NOTICE_ERROR), (std::vector<uint32_t>{256}));
    }
    EXPECT_EQ(device.opens, 0);
}

TEST_F(BurnTest, PluginRowsMatchOnThirtySixCharactersAndTheFirstWins) {
    fill_block(VD_WORK_MODE_BY_MAP);
    memcpy(rows[0].Guid + 36, "-extra", 4);  // characters after the 36th are not compared
    rows[2] = rows[0];
    rows[2].Interface = nullptr;  // a later row for the same GUID never wins
    EXPECT_EQ(burn(), 0);
}

TEST_F(BurnTest, EraseKeysSendsOnlyTheKeyCommandAndNextWork) {
    fill_block(VD_WORK_MODE_ERASE_KEY);
    block.Hwnd = window.handle();
    block.NextWorkCode = 3;
    EXPECT_EQ(fes_thread(&block), 0);
    EXPECT_EQ(codes(), (std::vector<uint16_t>{cmd_fes_erase_key, FEX_CMD_fes_exit}));
    EXPECT_EQ(device.transcript.back().a, 32u);
    EXPECT_EQ(device.transcript.back().b, 3u);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0].kind, static_cast<uint32_t>(VD_NOTICE_FINISH));
    EXPECT_EQ(device.opens, 1);
    EXPECT_EQ(device.open_handles, 0);

    device.transcript.clear();
    window.notices.clear();
    device.fail_code = cmd_fes_erase_key;
    block.priv_info = nullptr;
    EXPECT_EQ(fes_thread(&block), 265);
    EXPECT_EQ(codes(), (std::vector<uint16_t>{cmd_fes_erase_key}));
    EXPECT_EQ(window.codes(VD_NOTICE_ERROR), (std::vector<uint32_t>{265}));
}

int g_check_result = 0;
int g_check_calls = 0;
uint32_t g_check_length = 0;
int check_private(const void*, uint32_t length, TOOL_THREAD_PARA_t*) {
    ++g_check_calls;
    g_check_length = length;
    return g_check_result;
}

TEST_F(BurnTest, ShipProductChecksThePrivateDataFirst) {
    struct Case {
        const char* label;
        uint32_t kept_in_dram;
        int check;
        int result;
        std::vector<uint32_t> errors;
    };
    const Case cases[] = {
        {"check passes, data from flash", 0, 0, 0, {}},
        {"check passes, data from DRAM", 0x43000000, 0, 0, {}},
        {"check refuses", 0, 1, -1, {263, 264}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fill_block(VD_WORK_MODE_SHIP_PRODUCT);
        block.Hwnd = window.handle();
        block.dlbitmap = reinterpret_cast<uintptr_t>(&check_private);
        window.notices.clear();
        device.transcript.clear();
        device.uboot_blk_value = c.kept_in_dram;
        // The device already holds an intact MBR with a private partition.
        const std::vector<uint8_t> on_device = firmware::build_mbr(mbr_rows);
        device.write_flash(0, on_device.data(), on_device.size());
        g_check_result = c.check;
        g_check_calls = 0;
        EXPECT_EQ(fes_thread(&block), c.result);
        EXPECT_EQ(g_check_calls, 1);
        EXPECT_EQ(g_check_length, 0x100000u);
        EXPECT_EQ(window.codes(VD_NOTICE_ERROR), c.errors);
        if (c.result != 0) {
            EXPECT_EQ(device.transcript.back().code, FEX_CMD_fes_exit);
            EXPECT_EQ(device.transcript.back().a, 10u);
            EXPECT_EQ(device.transcript.back().b, 0u);
            EXPECT_TRUE(sent(FEX_CMD_fes_down).empty());
        }
        EXPECT_EQ(device.open_handles, 0);
    }
}

TEST_F(BurnTest, ShipProductWithoutAnIntactMbrOnTheDeviceGives368) {
    fill_block(VD_WORK_MODE_SHIP_PRODUCT);
    block.Hwnd = window.handle();
    block.dlbitmap = reinterpret_cast<uintptr_t>(&check_private);
    EXPECT_EQ(fes_thread(&block), -1);
    EXPECT_EQ(window.codes(VD_NOTICE_ERROR), (std::vector<uint32_t>{368, 264}));
    EXPECT_EQ(device.transcript.back().code, FEX_CMD_fes_exit);
    // flash was switched on for the check and off again
    EXPECT_EQ(sent(FEX_CMD_fes_flash_set_on).size(), sent(FEX_CMD_fes_flash_set_off).size());
}

TEST_F(BurnTest, PrivateDataModeWritesTheCallersHead) {
    fill_block(VD_WORK_MODE_PRIVATE_DATA);
    std::vector<uint8_t> head(24 + 300, 0x3C);
    memcpy(head.data(), "vdpdata", 8);
    vd_put_le32(head.data() + 12, 1);
    vd_put_le32(head.data() + 16, 300);
    block.dlbitmap = reinterpret_cast<uintptr_t>(head.data());
    ASSERT_EQ(fes_thread(&block), 0) << output();
    EXPECT_EQ(device.flash(5000, 300), std::vector<uint8_t>(300, 0x3C));
    vd_put_le32(head.data() + 12, 3);
    block.priv_info = nullptr;
    EXPECT_EQ(fes_thread(&block), 370);
}

}  // namespace
}  // namespace vd::test
