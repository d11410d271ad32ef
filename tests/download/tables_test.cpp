// The download map, the erase flag, the MBR and the boot items.
#include <string.h>

#include "download_fixture.h"
#include "fes_commands.h"
#include "vd/firmware_tables.h"
#include "vd/le.h"

namespace vd::test {
namespace {

using namespace vd::tools;

// The tests put scripted items into the fixture's image, call one download function, then read
// what the fake device recorded and what was printed. An empty device transcript is the proof that
// a refusal came before anything was sent.
class TablesTest : public DownloadTest {};

TEST_F(TablesTest, TableCrcIsTheZipCrc32) {
    // The reflected CRC-32 of zip files: "123456789" gives 0xCBF43926.
    EXPECT_EQ(vd_table_crc32("123456789", 9), 0xCBF43926u);
}

TEST_F(TablesTest, DownloadMapIsCheckedBeforeUse) {
    const std::vector<firmware::DownloadMapRow> rows = {{"boot", "boot_fex", "", 100, 8, 0, 0}};
    struct Case {
        const char* label;
        std::vector<uint8_t> item;
        int result;
    };
    std::vector<uint8_t> good = firmware::build_download_map(rows);
    std::vector<uint8_t> changed = good;
    // Byte 16383 is the last one of the 16384-byte map, so flipping one bit there shows that the
    // checksum covers the item to its end.
    changed[16383] ^= 1;
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // The second argument sets the row count that the map announces, while rows still holds a
    // single row. The map built the same way with 227 is accepted below, so 228 is refused for its
    // count and not for its checksum.
    std::vector<uint8_t> too_many = firmware::build_download_map(rows, 228);
    const Case cases[] = {{"good", good, 0},
                          {"one byte changed", changed, -1},
                          {"shorter", shorter, -1},
                          {"longer", longer, -1},
                          {"count above 227", too_many, -1},
                          {"count 227", firmware::build_download_map(rows, 227), 0}};
    PrivInfo* info = open_record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        image.add("12345678", "1234567890DLINFO", c.item);
        // Twice the size of a map, so the item of 16385 bytes fits and is refused for its own
        // length, not for lack of room.
        std::vector<uint8_t> buffer(32768);
        EXPECT_EQ(download_dlinfo(info, &block, buffer.data(), buffer.size()), c.result);
        // Checked after refusals as well as after the success: an early return must still close
        // the item it opened.
        EXPECT_EQ(image.open_items, 0);
    }
    // One byte less than a map needs. The item added last is the valid one with count 227, so only
    // the buffer can cause this refusal.
    std::vector<uint8_t> small(16383);
    EXPECT_EQ(download_dlinfo(info, &block, small.data(), small.size()), -1);
    EXPECT_TRUE(device.transcript.empty());
}

TEST_F(TablesTest, DumpPrintsNamesOfSixteenCharactersWhole) {
    // The numbers 1, 2 and 3 differ, so the encrypt line shows 3 only if it is read from its own
    // field. The name has exactly sixteen characters and must be neither cut nor run on into what
    // follows it.
    const std::vector<firmware::DownloadMapRow> rows = {{"abcdefghijklmnop", "f", "", 1, 2, 3, 1}};
    dump_download_map(firmware::build_download_map(rows).data());
    EXPECT_TRUE(printed("download part[0] name         :abcdefghijklmnop\n"));
    EXPECT_TRUE(printed("download part[0] encrypt      :3\n"));
}

TEST_F(TablesTest, MbrIsSentWithItsTagAndChecked) {
    PrivInfo* info = open_record();
    const std::vector<uint8_t> mbr = firmware::build_mbr({{"boot", "DISK", 100, 8}});
    image.add("12345678", "1234567890___MBR", mbr);
    std::vector<uint8_t> buffer(65536);
    ASSERT_EQ(download_mbr(info, &block, buffer.data(), 0), 0);
    EXPECT_EQ(device.tagged[FES_TAG_MBR], mbr);
    EXPECT_EQ(sent(FEX_CMD_fes_verify_status).size(), 1u);
    // The verify command carries the tag in its c argument, which ties the device's check to the
    // block just sent.
    EXPECT_EQ(sent(FEX_CMD_fes_verify_status)[0].c, static_cast<uint32_t>(FES_TAG_MBR));
    EXPECT_TRUE(printed("part[0] name      :boot\n"));
}

TEST_F(TablesTest, MbrRefusals) {
    struct Case {
        const char* label;
        std::vector<uint8_t> item;
        uint32_t storage;
        uint64_t cut;  // reads stop short here (0 = not cut)
    };
    const std::vector<firmware::MbrRow> rows = {{"boot", "DISK", 100, 8}};
    // The first case announces 128 partitions, one above the limit. The second passes a storage
    // type of 3 with an item of four copies, and the third stops reads at 30000 bytes.
    const Case cases[] = {{"count above 127", firmware::build_mbr(rows, 4, 128), 0, 0},
                          {"four copies for storage 3", firmware::build_mbr(rows, 4), 3, 0},
                          {"short read", firmware::build_mbr(rows, 4), 0, 30000}};
    PrivInfo* info = open_record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        image.add("12345678", "1234567890___MBR", c.item);
        // A cut of 0 becomes UINT64_MAX, a limit no read reaches, so the item is delivered whole.
        image.cut_reads("1234567890___MBR", c.cut ? c.cut : UINT64_MAX);
        std::vector<uint8_t> buffer(65536);
        EXPECT_EQ(download_mbr(info, &block, buffer.data(), c.storage), -1);
    }
    EXPECT_TRUE(device.transcript.empty());
}

TEST_F(TablesTest, ModeEightWithBootOnlyBitmapSendsNoMbr) {
    fill_block(VD_WORK_MODE_BY_MAP);
    // Only bit 31 is set. Leaving out the MBR then counts as success: the result is 0 although no
    // MBR item was put into the image.
    block.dlbitmap = 0x80000000u;
    PrivInfo* info = open_record();
    std::vector<uint8_t> buffer(65536);
    EXPECT_EQ(download_mbr(info, &block, buffer.data(), 0), 0);
    EXPECT_TRUE(device.transcript.empty());
}

TEST_F(TablesTest, EraseFlagIsASixteenByteBlock) {
    PrivInfo* info = open_record();
    ASSERT_EQ(download_erase_flag(info, 1), 0);
    // The vector starts as sixteen zeros, so the flag has to arrive in the first byte with fifteen
    // zero bytes after it.
    std::vector<uint8_t> expected(16);
    expected[0] = 1;
    EXPECT_EQ(device.tagged[FES_TAG_ERASE_FLAG], expected);
}

TEST_F(TablesTest, BootItemsFollowSecureAndStorageTypes) {
    struct Case {
        uint32_t secure, storage;
        const char* boot1_sub;  // nullptr: refused
        const char* boot0_main;
        const char* boot0_sub;
    };
    // In these rows boot1 follows the secure type alone, while boot0 depends on the storage type
    // only for secure types 0 and 4. The two are refused independently: 4/7 still sends boot1, and
    // 2/0 still sends boot0.
    const Case cases[] = {
        {0, 0, "UBOOT_0000000000", "BOOT    ", "BOOT0_0000000000"},
        {0, 1, "UBOOT_0000000000", "12345678", "1234567890BOOT_0"},
        {0, 2, "UBOOT_0000000000", "12345678", "1234567890BOOT_0"},
        {0, 3, "UBOOT_0000000000", "12345678", "1234567890BNOR_0"},
        {1, 0, "TOC1_00000000000", "12345678", "TOC0_00000000000"},
        {4, 3, "BOOTPKG-00000000", "12345678", "1234567890BNOR_0"},
        {4, 7, "BOOTPKG-00000000", nullptr, nullptr},
        {2, 0, nullptr, "12345678", "TOC0_00000000000"},
    };
    // The items have equal lengths but different fill bytes, so the content that arrives tells
    // which one was picked: 0/3 must deliver a hundred bytes of 6.
    image.add("12345678", "UBOOT_0000000000", std::vector<uint8_t>(100, 1));
    image.add("12345678", "TOC1_00000000000", std::vector<uint8_t>(100, 2));
    image.add("12345678", "BOOTPKG-00000000", std::vector<uint8_t>(100, 3));
    image.add("BOOT    ", "BOOT0_0000000000", std::vector<uint8_t>(100, 4));
    image.add("12345678", "1234567890BOOT_0", std::vector<uint8_t>(100, 5));
    image.add("12345678", "1234567890BNOR_0", std::vector<uint8_t>(100, 6));
    image.add("12345678", "TOC0_00000000000", std::vector<uint8_t>(100, 7));
    PrivInfo* info = open_record();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.secure << "/" << c.storage);
        device.secure_type = c.secure;
        device.storage_type = c.storage;
        // Without this, a block left from the previous row could satisfy the checks of this one.
        device.tagged.clear();
        EXPECT_EQ(download_boot1(info), c.boot1_sub ? 0 : -1);
        EXPECT_EQ(download_boot0(info), c.boot0_sub ? 0 : -1);
        if (c.boot1_sub) {
            EXPECT_EQ(device.tagged[FES_TAG_BOOT1].size(), 100u);
        }
        if (c.boot0_sub) {
            const uint8_t want = std::string(c.boot0_sub) == "BOOT0_0000000000"   ? 4
                                 : std::string(c.boot0_sub) == "1234567890BOOT_0" ? 5
                                 : std::string(c.boot0_sub) == "1234567890BNOR_0" ? 6
                                                                                  : 7;
            EXPECT_EQ(device.tagged[FES_TAG_BOOT0], std::vector<uint8_t>(100, want));
        }
    }
}

TEST_F(TablesTest, BootItemsThatDoNotFitOrReadShortAreNeverSent) {
    PrivInfo* info = open_record();
    // 4194305 bytes, one more than 4 MiB.
    image.add("12345678", "UBOOT_0000000000", std::vector<uint8_t>((4u << 20) + 1, 1));
    EXPECT_EQ(download_boot1(info), -1);
    image.add("12345678", "UBOOT_0000000000", std::vector<uint8_t>(5000, 1));
    // The item still announces 5000 bytes, so the shortfall shows only once reading stops at 4000.
    image.cut_reads("UBOOT_0000000000", 4000);
    EXPECT_EQ(download_boot1(info), -1);
    image.add("BOOT    ", "BOOT0_0000000000", std::vector<uint8_t>(5000, 1));
    image.cut_reads("BOOT0_0000000000", 10);
    EXPECT_EQ(download_boot0(info), -1);
    EXPECT_TRUE(sent(FEX_CMD_fes_down).empty());
    EXPECT_EQ(image.open_items, 0);
}

TEST_F(TablesTest, ItemLengthsAreTakenWhole) {
    PrivInfo* info = open_record();
    // An item of 4 GiB + 16 KiB never passes for a 16 KiB one.
    image.add("12345678", "1234567890DLINFO", firmware::build_download_map({}));
    // Cut to 32 bits, this length would be exactly 16384, the size of a valid map, and the item
    // behind it is valid too. Only a 64-bit comparison refuses it.
    image.fake_length("1234567890DLINFO", (1ull << 32) + 16384);
    std::vector<uint8_t> buffer(32768);
    EXPECT_EQ(download_dlinfo(info, &block, buffer.data(), buffer.size()), -1);
    EXPECT_TRUE(printed("dest media too small"));
}

}  // namespace
}  // namespace vd::test
