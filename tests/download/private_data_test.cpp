// Private data: the caller's head into the private partition, and the ship-product check.
#include <string.h>

#include "download_fixture.h"
#include "vd/le.h"

namespace vd::test {
namespace {

using namespace vd::tools;

constexpr uint32_t kPrivateStart = 9000;
constexpr uint64_t kPrivateSectors = 2048;  // 1 MiB

// Lays out the 24-byte head: magic at 0, record count at 8, flag at 12, data length at 16, then
// the data from 24 on. Unset bytes stay zero, which also ends a 7-character magic.
std::vector<uint8_t> make_head(const char* magic, uint32_t flag, uint32_t count,
                               const std::vector<uint8_t>& data) {
    std::vector<uint8_t> head(24);
    memcpy(head.data(), magic, strnlen(magic, 8));
    vd_put_le32(head.data() + 8, count);
    vd_put_le32(head.data() + 12, flag);
    vd_put_le32(head.data() + 16, static_cast<uint32_t>(data.size()));
    head.resize(24 + data.size());
    if (!data.empty()) memcpy(head.data() + 24, data.data(), data.size());
    return head;
}

class PrivateDataTest : public DownloadTest {
  protected:
    void SetUp() override {
        DownloadTest::SetUp();
        fill_block(VD_WORK_MODE_PRIVATE_DATA);
        open_record();
        // The private partition comes second, so code that merely took the first row would write
        // to the wrong sectors.
        mbr = firmware::build_mbr(
            {{"boot", "DISK", 100, 8}, {"private", "DISK", kPrivateStart, kPrivateSectors}});
        transfer.assign(0xA10000, 0);
    }
    int send(std::vector<uint8_t>& head) {
        // In this mode dlbitmap holds the address of the head, not a bitmap. The vector must
        // therefore stay alive and unmoved during the call.
        block.dlbitmap = reinterpret_cast<uintptr_t>(head.data());
        return download_private_data(record, mbr.data(), transfer.data(), &block);
    }
    std::vector<uint8_t> mbr, transfer;
};

// Sums little-endian 32-bit words, with a short tail padded by zeros. {1, 2, 3} is 1 + 2 * 256 + 3
// * 65536 = 197121, and the nine bytes give 1 + 2 + 5 = 8.
TEST_F(PrivateDataTest, ChecksumPadsTheTail) {
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(private_data_checksum(bytes, 3), 197121u);
    const uint8_t words[] = {1, 0, 0, 0, 2, 0, 0, 0, 5};
    EXPECT_EQ(private_data_checksum(words, 9), 8u);
}

// With flag 1 only the data is written, without its 24-byte head.
TEST_F(PrivateDataTest, FormatDataGoesToThePartitionStart) {
    const std::vector<uint8_t> data = firmware::pattern(5000, 1);
    std::vector<uint8_t> head = make_head("vdpdata", 1, 0, data);
    ASSERT_EQ(send(head), 0) << output();
    EXPECT_EQ(device.flash(kPrivateStart, data.size()), data);
    EXPECT_EQ(device.transcript.front().code, FEX_CMD_fes_flash_set_on);
    EXPECT_EQ(device.transcript.back().code, FEX_CMD_fes_flash_set_off);
}

// With flag 2 the head is written along with its 176-byte records, and both must fit in 8192
// bytes. 46 records take 24 + 8096 = 8120, while 47 take 8296 and are refused. The target sector
// is 9000 + 2032 = 11032.
TEST_F(PrivateDataTest, StructRecordsGoEightKiBBeforeTheEnd) {
    struct Case {
        uint32_t count;
        int result;
    };
    for (const Case c : {Case{46, 0}, Case{47, -1}}) {
        SCOPED_TRACE(c.count);
        device.transcript.clear();
        std::vector<uint8_t> head = make_head("vdpdata", 2, c.count, {});
        head.resize(24 + c.count * 176, 0xAB);
        EXPECT_EQ(send(head), c.result);
        if (c.result == 0) {
            const uint32_t at = kPrivateStart + static_cast<uint32_t>((kPrivateSectors * 512 - 8192) / 512);
            EXPECT_EQ(device.flash(at, head.size()), head);
        } else {
            EXPECT_TRUE(device.transcript.empty());
        }
    }
}

TEST_F(PrivateDataTest, BadHeadsFailBeforeAnyDeviceAccess) {
    struct Case {
        const char* label;
        const char* magic;
        uint32_t flag;
    };
    const Case cases[] = {
        {"magic differs", "vdpdatb", 1}, {"magic upper case", "VDPDATA", 1}, {"flag 3", "vdpdata", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> head = make_head(c.magic, c.flag, 0, std::vector<uint8_t>(100, 1));
        EXPECT_EQ(send(head), -1);
    }
    // Checked once after the loop, because no case clears the transcript.
    EXPECT_TRUE(device.transcript.empty());
}

// A missing partition is not an error: the call returns 0.
TEST_F(PrivateDataTest, NoPrivatePartitionSendsNothing) {
    mbr = firmware::build_mbr({{"boot", "DISK", 100, 8}});
    std::vector<uint8_t> head = make_head("vdpdata", 1, 0, std::vector<uint8_t>(100, 1));
    EXPECT_EQ(send(head), 0);
    EXPECT_TRUE(device.transcript.empty());
}

TEST_F(PrivateDataTest, FailedCheckStillSwitchesFlashOff) {
    std::vector<uint8_t> head = make_head("vdpdata", 1, 0, firmware::pattern(600, 3));
    device.verify_offset = 5;
    EXPECT_EQ(send(head), -1);
    EXPECT_EQ(device.transcript.back().code, FEX_CMD_fes_flash_set_off);
}

}  // namespace
}  // namespace vd::test
