// The partition loop and the transfer of one download-map entry.
#include <string.h>

#include "download_fixture.h"
#include "fes_commands.h"
#include "host_notice.h"
#include "vd/le.h"

namespace vd::test {
namespace {

using namespace vd::tools;

constexpr uint32_t kMiB = 1u << 20;

class PartitionTest : public DownloadTest {
  protected:
    // Reads the map into the block's buffer as the burn does.
    void load_map(const std::vector<firmware::DownloadMapRow>& rows,
                  const std::vector<firmware::MbrRow>& mbr_rows) {
        add_tables(rows, mbr_rows);
        ASSERT_EQ(download_dlinfo(record, &block, block.DlMapBuffer, 32768), 0);
        mbr = firmware::build_mbr(mbr_rows);
    }
    std::vector<uint32_t> status_codes() const { return statuses; }
    // Built from the same call as the map, because step_download_firmware takes both tables and
    // looks partitions up in this one.
    std::vector<uint8_t> mbr;
    std::vector<uint32_t> statuses;
};

// The 78 points between 10 and 88 are split evenly over the entries. Three entries give 78 / 3 =
// 26 each, so the lines read 10 + 26 = 36, then 62, then 88.
TEST_F(PartitionTest, ProgressPointsAcrossThreeEntries) {
    fill_block(0);
    open_record();
    std::vector<firmware::DownloadMapRow> rows;
    // Entries start 100 sectors apart and 3000 bytes fill only 6 sectors, so they can't overlap.
    // The pattern seed differs by entry, which would expose swapped data.
    for (int i = 0; i < 3; ++i)
        rows.push_back(
            add_raw("p" + std::to_string(i), 1000 + 100 * i, 100, firmware::pattern(3000, i), true));
    load_map(rows, {});
    ASSERT_EQ(step_download_firmware(record, &block, mbr.data()), 0);
    EXPECT_TRUE(printed("download_firmware: p0 36\n"));
    EXPECT_TRUE(printed("download_firmware: p1 62\n"));
    EXPECT_TRUE(printed("download_firmware: p2 88\n"));
    EXPECT_EQ(block.Percent, 88u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(device.flash(1000 + 100 * i, 3000), firmware::pattern(3000, i));
    // Flash on first, off last.
    EXPECT_EQ(device.transcript.front().code, FEX_CMD_fes_flash_set_on);
    EXPECT_EQ(device.transcript.back().code, FEX_CMD_fes_flash_set_off);
}

// The step is an integer division, so 78 / 100 gives 0 and Percent stays at its base of 10 through
// all entries.
TEST_F(PartitionTest, MoreThanSeventyEightEntriesGiveStepZero) {
    fill_block(0);
    open_record();
    std::vector<firmware::DownloadMapRow> rows;
    const firmware::DownloadMapRow row = add_raw("p", 1000, 8, std::vector<uint8_t>(512, 1), false);
    // One row repeated is enough here, since the step depends on the number of entries and not on
    // their content.
    for (int i = 0; i < 100; ++i) rows.push_back(row);
    load_map(rows, {});
    ASSERT_EQ(step_download_firmware(record, &block, mbr.data()), 0);
    EXPECT_EQ(block.Percent, 10u);
    // A step rounded up to 1 would show here as 11 after the first entry.
    EXPECT_FALSE(printed("download_firmware: p 11"));
}

// An empty map counts as success. The transcript has to be empty, so not even the flash on and off
// commands may go out.
TEST_F(PartitionTest, EmptyMapSendsNothingAtAll) {
    fill_block(0);
    open_record();
    load_map({}, {});
    EXPECT_EQ(step_download_firmware(record, &block, mbr.data()), 0);
    EXPECT_TRUE(device.transcript.empty());
    EXPECT_TRUE(printed("No Part need download\n"));
}

TEST_F(PartitionTest, WorkModeEightSelectsByBitmap) {
    struct Case {
        uint32_t bitmap;
        std::vector<int> sent;
    };
    // Bit i selects entry i, and a bitmap of 0 selects all of them. 5 is binary 101 and picks
    // entries 0 and 2. Bit 31 matches no entry here, so nothing is sent, yet the step still
    // returns 0.
    const Case cases[] = {{0, {0, 1, 2}}, {5, {0, 2}}, {0x80000000u, {}}, {2, {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitmap);
        fill_block(VD_WORK_MODE_BY_MAP);
        block.dlbitmap = c.bitmap;
        // The record is opened for the first case and then reused, while the block is filled again
        // for each case.
        if (!record) open_record();
        device.transcript.clear();
        std::vector<firmware::DownloadMapRow> rows;
        for (int i = 0; i < 3; ++i)
            rows.push_back(add_raw("q" + std::to_string(i), 2000 + 100 * i, 100,
                                   std::vector<uint8_t>(1024, i + 1), false));
        load_map(rows, {});
        ASSERT_EQ(step_download_firmware(record, &block, mbr.data()), 0);
        std::vector<int> got;
        // Turns a start sector back into the entry index: (2200 - 2000) / 100 = 2. Each 1024-byte
        // item goes out in one transfer, so an entry appears once.
        for (const Transaction& t : sent(FEX_CMD_fes_down)) got.push_back((t.a - 2000) / 100);
        EXPECT_EQ(got, c.sent);
    }
}

// In by-map mode UDISK is skipped without progress, while private and a partition with keydata
// 0x8000 are skipped but still counted as done. In mode 0 both private and keys are sent like a
// plain partition.
TEST_F(PartitionTest, SpecialNamesByWorkMode) {
    struct Case {
        const char* name;
        uint32_t mode;
        uint32_t keydata;  // of the MBR partition of the same name
        bool sent;
        bool progress;
    };
    const Case cases[] = {
        {"UDISK", VD_WORK_MODE_BY_MAP, 0, false, false},
        {"private", VD_WORK_MODE_BY_MAP, 0, false, true},
        {"private", 0, 0, true, true},
        {"keys", VD_WORK_MODE_BY_MAP, 0x8000, false, true},
        {"keys", 0, 0x8000, true, true},
        {"plain", VD_WORK_MODE_BY_MAP, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " mode " << c.mode);
        fill_block(c.mode);
        if (!record) open_record();
        device.transcript.clear();
        // Reset so that a Percent of 0 after the run proves that this entry added no progress.
        block.Percent = 0;
        const firmware::DownloadMapRow row = add_raw(c.name, 3000, 100, std::vector<uint8_t>(4096, 7), false);
        load_map({row}, {{c.name, "DISK", 3000, 100, 0, c.keydata}});
        ASSERT_EQ(step_download_firmware(record, &block, mbr.data()), 0);
        EXPECT_EQ(sent(FEX_CMD_fes_down).size(), c.sent ? 1u : 0u);
        // A single entry receives the whole step: 10 + 78 = 88.
        EXPECT_EQ(block.Percent, c.progress ? 88u : 0u);
        EXPECT_EQ(block.Code, 86u);  // the entry's status text was sent in every case
    }
}

// An error in the middle of the loop must not leave the device with its flash switched on, so the
// off command has to be the last one even when the step returns -1.
TEST_F(PartitionTest, FlashGoesOffAfterAFailedEntry) {
    fill_block(0);
    open_record();
    const firmware::DownloadMapRow row = add_raw("bad", 3000, 100, firmware::pattern(4096, 1), true);
    load_map({row}, {});
    device.verify_offset = 1;  // the device reports another checksum
    EXPECT_EQ(step_download_firmware(record, &block, mbr.data()), -1);
    EXPECT_EQ(device.transcript.back().code, FEX_CMD_fes_flash_set_off);
    EXPECT_TRUE(printed("ERR: step_download_firmware, download_packet failed\n"));
}

// Entry i reports code 86 + i, from 86 for entry 0 to 97 for entry 11. Entries 12 and 13 send no
// status, so the block keeps 97.
TEST_F(PartitionTest, EntriesPastTwelveGetNoStatusText) {
    fill_block(0);
    open_record();
    std::vector<firmware::DownloadMapRow> rows;
    const firmware::DownloadMapRow row = add_raw("p", 1000, 8, std::vector<uint8_t>(512, 1), false);
    for (int i = 0; i < 14; ++i) rows.push_back(row);
    load_map(rows, {});
    ASSERT_EQ(step_download_firmware(record, &block, mbr.data()), 0);
    EXPECT_EQ(block.Code, 97u);  // the status of entry 11, the last one with a text
}

// download_packet on its own.
class PacketTest : public DownloadTest {
  protected:
    // Puts a map with one entry into the block and sends that entry alone, without the loop around
    // it. The last arguments, 10 and 78, are the progress base and the step.
    int send(const firmware::DownloadMapRow& row) {
        std::vector<uint8_t> map = firmware::build_download_map({row});
        memcpy(block.DlMapBuffer, map.data(), map.size());
        // 0xA10000 bytes are 64 KiB plus 10 MiB. The pointer passed on starts 0x10000 in, which
        // leaves exactly one full 10 MiB window behind it.
        window.assign(0xA10000, 0);
        return download_packet(record, vd_dlmap_entry(block.DlMapBuffer, 0), window.data() + 0x10000, &block,
                               10, 78);
    }
    std::vector<uint8_t> window;
};

// A window of 10 MiB is 20480 sectors, so window k starts at sector 5000 + 20480 * k. 25 MiB need
// three windows, the last one half full.
TEST_F(PacketTest, WindowsAndAddresses) {
    struct Case {
        const char* label;
        uint64_t bytes;
        std::vector<uint32_t> addresses;  // first sector of each 0x206 transfer start (c = 0 ... finish)
        // Compared only as zero or not zero, against whether Percent has moved away from 0.
        size_t progress_notices;
    };
    const Case cases[] = {
        {"exactly one window", 10 * kMiB, {5000}, 0},
        {"one byte more", 10 * kMiB + 1, {5000, 5000 + 20480}, 0},
        {"three windows", 25 * kMiB, {5000, 5000 + 20480, 5000 + 40960}, 1},
    };
    fill_block(0);
    open_record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        device.transcript.clear();
        const std::vector<uint8_t> data = firmware::pattern(c.bytes, 11);
        const firmware::DownloadMapRow row = add_raw("big", 5000, 60000, data, true);
        block.Percent = 0;
        ASSERT_EQ(send(row), 0);
        std::vector<uint32_t> starts;
        bool next_starts = true;
        for (const Transaction& t : sent(FEX_CMD_fes_down)) {
            if (next_starts) starts.push_back(t.a);
            // The finish tag closes a window, so the transaction after it is the first of the next
            // one and its address is recorded.
            next_starts = (t.c & FES_TAG_FINISH) != 0;
        }
        EXPECT_EQ(starts, c.addresses);
        EXPECT_EQ(device.flash(5000, c.bytes), data);
        EXPECT_EQ(block.Percent != 0, c.progress_notices != 0);
    }
}

TEST_F(PacketTest, ItemLongerThanThePartitionIsRefusedBeforeSending) {
    fill_block(0);
    open_record();
    // 8 sectors hold 4096 bytes. 4097 bytes are refused with no command sent and the item closed
    // again, while the row below fits exactly and is accepted.
    const firmware::DownloadMapRow row =
        add_raw("small", 5000, 8, std::vector<uint8_t>(8 * 512 + 1, 1), false);
    EXPECT_EQ(send(row), -1);
    EXPECT_TRUE(device.transcript.empty());
    EXPECT_EQ(image.open_items, 0);
    const firmware::DownloadMapRow fits = add_raw("fits", 5000, 8, std::vector<uint8_t>(8 * 512, 1), false);
    EXPECT_EQ(send(fits), 0);
}

TEST_F(PacketTest, ShortReadStopsThePartition) {
    fill_block(0);
    open_record();
    const firmware::DownloadMapRow row = add_raw("cut", 5000, 60000, firmware::pattern(12 * kMiB, 1), false);
    // The first 10 MiB window is read in full. The second wants the remaining 2 MiB and gets only
    // 1, which must end the transfer with -1 and still close the item.
    image.cut_reads(row.download_file, 11 * kMiB);
    EXPECT_EQ(send(row), -1);
    EXPECT_TRUE(printed("Err(download_packet_L275), want to read"));
    EXPECT_EQ(image.open_items, 0);
}

TEST_F(PacketTest, UdiskIsSizedToTheFlash) {
    fill_block(0);
    open_record();
    struct Case {
        uint32_t bytes;
        int result;
    };
    // An item of up to 1024 bytes yields 1 and sends nothing, a result separate from both success
    // and failure. One byte more is sent.
    for (const Case c : {Case{1024, 1}, Case{1025, 0}}) {
        SCOPED_TRACE(c.bytes);
        device.transcript.clear();
        const firmware::DownloadMapRow row =
            add_raw("UDISK", 7000, 0, std::vector<uint8_t>(c.bytes, 3), false);
        std::vector<uint8_t> map = firmware::build_download_map({row});
        memcpy(block.DlMapBuffer, map.data(), map.size());
        window.assign(0xA10000, 0);
        DownloadMapEntry* entry = vd_dlmap_entry(block.DlMapBuffer, 0);
        EXPECT_EQ(download_udisk(record, entry, window.data() + 0x10000, &block, 10, 78), c.result);
        if (c.result == 0) {
            // The row has length 0. download_udisk writes the real length into the map entry
            // itself: the sectors from the partition start to the end of the flash.
            EXPECT_EQ(vd_dlentry_lenlo(entry), device.flash_size_sectors - 7000);
            EXPECT_EQ(device.flash(7000, c.bytes), std::vector<uint8_t>(c.bytes, 3));
        } else {
            EXPECT_TRUE(device.transcript.empty());
        }
        EXPECT_EQ(image.open_items, 0);
    }
    device.flash_size_sectors = 6000;  // below the partition start
    // 4096 bytes are well above the 1024-byte limit, so the -1 comes from the flash size and not
    // from a short item.
    const firmware::DownloadMapRow row = add_raw("UDISK", 7000, 0, std::vector<uint8_t>(4096, 3), false);
    std::vector<uint8_t> map = firmware::build_download_map({row});
    memcpy(block.DlMapBuffer, map.data(), map.size());
    EXPECT_EQ(
        download_udisk(record, vd_dlmap_entry(block.DlMapBuffer, 0), window.data() + 0x10000, &block, 10, 78),
        -1);
}

TEST_F(PacketTest, VerifyItemMustBeFourBytes) {
    fill_block(0);
    open_record();
    firmware::DownloadMapRow row = add_raw("v", 5000, 100, std::vector<uint8_t>(4096, 2), true);
    // Gives the verify item one byte more than the four of a checksum. The transfer fails on the
    // length, whatever the bytes are.
    image.add("RFSFAT16", row.verify_file, std::vector<uint8_t>(5, 0));
    EXPECT_EQ(send(row), -1);
    EXPECT_TRUE(printed("ERR: get_packet_verify_data, image_manager_enquire_item_len failed\n"));
}

}  // namespace
}  // namespace vd::test
