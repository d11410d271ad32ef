// The simulated device in FES mode: every FES command code with its data phase and status block.
#include <gtest/gtest.h>

#include "device_host.h"

namespace {

using namespace vd::test;
using vd::sim::Device;
using vd::sim::DeviceConfig;

uint32_t Crc32(const uint8_t* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::vector<uint8_t> MbrCopy(uint32_t part_count) {
    std::vector<uint8_t> mbr(16384, 0);
    vd_put_le32(mbr.data() + 24, part_count);
    std::memcpy(mbr.data() + 32 + 32, "boot", 4);
    vd_put_le32(mbr.data(), Crc32(mbr.data() + 4, mbr.size() - 4));
    return mbr;
}

class FesDevice : public ::testing::Test {
  protected:
    FesDevice() : device_(Config()), conn_(device_.Open()), pipe_(PipeTo(device_, conn_)) {}
    static DeviceConfig Config() {
        DeviceConfig c;
        c.mode = VD_DEVICE_MODE_FES;
        c.flash_sectors = 4u << 20;  // 2 GiB
        c.storage_type = 2;
        c.secure_type = 1;
        c.uboot_blk = 0x4B000000;
        c.reenumerate_ms = 20;
        return c;
    }
    int Down(uint32_t a, uint32_t c, std::vector<uint8_t> data) {
        return FesTransaction(pipe_, FEX_CMD_fes_down, a, static_cast<uint32_t>(data.size()), c,
                              Dir::ToDevice, data.data(), static_cast<uint32_t>(data.size()));
    }
    std::vector<uint8_t> Up(uint32_t a, uint32_t length, uint32_t c, int* rc = nullptr) {
        std::vector<uint8_t> out(length);
        int r = FesTransaction(pipe_, FEX_CMD_fes_up, a, length, c, Dir::FromDevice, out.data(), length);
        if (rc) *rc = r;
        return out;
    }
    // A command answering `length` bytes; returns the answer, *rc the transaction's result.
    std::vector<uint8_t> Ask(uint16_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t length, int* rc) {
        std::vector<uint8_t> out(length);
        *rc = FesTransaction(pipe_, code, a, b, c, length ? Dir::FromDevice : Dir::None, out.data(), length);
        return out;
    }
    uint32_t CheckCrc(uint16_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t* state = nullptr) {
        int rc = -9;
        auto answer = Ask(code, a, b, c, 12, &rc);
        EXPECT_EQ(rc, kHostOk);
        if (state) *state = vd_le32(answer.data());
        return vd_le32(answer.data() + 8);
    }

    Device device_;
    uint32_t conn_;
    HostPipe pipe_;
};

TEST_F(FesDevice, SingleWordQueriesAnswerTheDeviceSettings) {
    struct Case {
        uint16_t code;
        uint32_t expected;
    } cases[] = {{FEX_CMD_fes_query_storage, 2},
                 {FEX_CMD_fes_query_secure, 1},
                 {FEX_CMD_fes_flash_size_probe, 4u << 20}};
    for (const Case& c : cases) {
        int rc = -9;
        auto answer = Ask(c.code, 0, 0, 0, 4, &rc);
        EXPECT_EQ(rc, kHostOk) << std::hex << c.code;
        EXPECT_EQ(vd_le32(answer.data()), c.expected) << std::hex << c.code;
    }
    uint32_t state = 0;
    EXPECT_EQ(CheckCrc(FEX_CMD_fes_verify_uboot_blk, 0, 0, 0, &state), 0x4B000000u);
    EXPECT_EQ(state, VD_FES_CHECK_FINISHED);
}

TEST_F(FesDevice, FlashPiecesLandAtTheirSectorAndReadBack) {
    std::vector<uint8_t> first(65536), second(65536);
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<uint8_t>(i);
        second[i] = static_cast<uint8_t>(~i);
    }
    ASSERT_EQ(Down(100, FES_TAG_FLASH, first), kHostOk);
    ASSERT_EQ(Down(228, FES_TAG_FLASH | FES_TAG_FINISH, second), kHostOk);
    std::vector<uint8_t> sector(512);
    device_.ReadFlash(228ull * 512, sector.data(), sector.size());
    EXPECT_EQ(sector, std::vector<uint8_t>(second.begin(), second.begin() + 512));
    int rc = -9;
    EXPECT_EQ(Up(100, 65536, FES_TAG_FLASH, &rc), first);
    EXPECT_EQ(rc, kHostOk);
    EXPECT_EQ(Up(228, 65536, FES_TAG_FLASH | FES_TAG_FINISH), second);
    // Partition data (tag 0) uses the same sector addressing; an odd last piece keeps the rest.
    ASSERT_EQ(Down(228, FES_TAG_FINISH, {9}), kHostOk);
    EXPECT_EQ(Up(228, 2, 0), (std::vector<uint8_t>{9, second[1]}));
}

TEST_F(FesDevice, AGigabytePartitionCostsOnlyTheChunksWritten) {
    std::vector<uint8_t> piece(65536, 0x42);
    ASSERT_EQ(Down(0x8000, 0, piece), kHostOk);
    ASSERT_EQ(Down(0x8000 + (1u << 21) - 128, FES_TAG_FINISH, piece), kHostOk);  // last 64 KiB of 1 GiB
    EXPECT_LE(device_.FlashChunkCount(), 3u);
    uint32_t sum = CheckCrc(FEX_CMD_fes_verify, 0x8000, 1u << 30, 0);
    EXPECT_EQ(sum, 0x42424242u * 2u * 16384u);
}

TEST_F(FesDevice, VerifySumsTheLittleEndianWordsOfTheRange) {
    ASSERT_EQ(Down(10, 0, {1, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3}), kHostOk);
    EXPECT_EQ(CheckCrc(FEX_CMD_fes_verify, 10, 8, 0), 3u);
    EXPECT_EQ(CheckCrc(FEX_CMD_fes_verify, 10, 11, 0), 3u + 197121u) << "tail padded with zero bytes";
    // The high length word counts too: 4 GiB + 8 bytes runs past this 2 GiB flash.
    int rc = -9;
    Ask(FEX_CMD_fes_verify, 10, 8, 1, 12, &rc);
    EXPECT_EQ(rc, kHostBadStatus);
}

TEST_F(FesDevice, RangesPastTheFlashAreRefused) {
    int rc = -9;
    Up((4u << 20) - 1, 1024, FES_TAG_FLASH, &rc);
    EXPECT_EQ(rc, kHostBadStatus);
    EXPECT_EQ(Down((4u << 20) - 1, FES_TAG_FLASH, std::vector<uint8_t>(1024, 1)), kHostBadStatus);
    EXPECT_EQ(device_.FlashChunkCount(), 0u) << "nothing written";
}

TEST_F(FesDevice, DramTagsUseByteAddresses) {
    ASSERT_EQ(Down(0x40000003, FES_TAG_DRAM | FES_TAG_FINISH, {5, 6, 7}), kHostOk);
    EXPECT_EQ(Up(0x40000002, 5, FES_TAG_DRAM_READ | FES_TAG_FINISH), (std::vector<uint8_t>{0, 5, 6, 7, 0}));
    EXPECT_EQ(device_.FlashChunkCount(), 0u);
}

TEST_F(FesDevice, AnIntactMbrLandsInFourCopiesAndVerifies) {
    auto mbr = MbrCopy(3);
    ASSERT_EQ(Down(0, FES_TAG_MBR | FES_TAG_FINISH, mbr), kHostOk);
    EXPECT_EQ(CheckCrc(FEX_CMD_fes_verify_status, 0, 0, FES_TAG_MBR), 0u);
    for (uint64_t copy = 0; copy < 4; ++copy) {
        std::vector<uint8_t> flash(16384);
        device_.ReadFlash(copy * 16384, flash.data(), flash.size());
        EXPECT_EQ(flash, mbr) << "copy " << copy;
    }
    EXPECT_EQ(device_.Tagged(FES_TAG_MBR), mbr);
}

TEST_F(FesDevice, VerifyStatusTellsIntactItemsFromBrokenOnes) {
    auto bad_mbr = MbrCopy(3);
    bad_mbr[100] ^= 1;
    struct Case {
        uint32_t tag;
        std::vector<uint8_t> data;
        bool finish;
        uint32_t expected;
        const char* what;
    } cases[] = {
        {FES_TAG_MBR, bad_mbr, true, 1, "MBR failing its CRC"},
        {FES_TAG_BOOT0, std::vector<uint8_t>(3000, 7), true, 0, "boot0 complete"},
        {FES_TAG_BOOT1, std::vector<uint8_t>(3000, 7), false, 1, "boot1 without its last piece"},
        {FES_TAG_ERASE_FLAG, std::vector<uint8_t>(16, 0), true, 0, "erase flag block"},
        {FES_TAG_ERASE_FLAG, std::vector<uint8_t>(12, 0), true, 1, "erase flag too short"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Down(0, c.tag | (c.finish ? FES_TAG_FINISH : 0), c.data), kHostOk) << c.what;
        EXPECT_EQ(CheckCrc(FEX_CMD_fes_verify_status, 0, 0, c.tag), c.expected) << c.what;
    }
    EXPECT_EQ(CheckCrc(FEX_CMD_fes_verify_status, 0, 0, 0x7F05), 1u) << "a tag never sent";
}

TEST_F(FesDevice, ASetEraseFlagErasesTheFlash) {
    ASSERT_EQ(Down(5000, 0, std::vector<uint8_t>(512, 3)), kHostOk);
    std::vector<uint8_t> flag(16, 0);
    ASSERT_EQ(Down(0, FES_TAG_ERASE_FLAG | FES_TAG_FINISH, flag), kHostOk);
    EXPECT_EQ(device_.FlashChunkCount(), 1u) << "flag 0 erases nothing";
    flag[0] = 1;
    ASSERT_EQ(Down(0, FES_TAG_ERASE_FLAG | FES_TAG_FINISH, flag), kHostOk);
    EXPECT_EQ(device_.FlashChunkCount(), 0u);
}

TEST_F(FesDevice, ChecksAnswerNotFinishedAsOftenAsConfigured) {
    device_.SetVerifyPending(2);
    uint32_t state = 1;
    for (int i = 0; i < 2; ++i) {
        CheckCrc(FEX_CMD_fes_verify, 0, 512, 0, &state);
        EXPECT_NE(state, VD_FES_CHECK_FINISHED);
    }
    CheckCrc(FEX_CMD_fes_verify, 0, 512, 0, &state);
    EXPECT_EQ(state, VD_FES_CHECK_FINISHED);
}

TEST_F(FesDevice, CommandsWithoutDataChangeTheDeviceState) {
    int rc = -9;
    Ask(FEX_CMD_fes_flash_set_on, 0, 0, 0, 0, &rc);
    EXPECT_EQ(rc, kHostOk);
    EXPECT_TRUE(device_.FlashOn());
    Ask(FEX_CMD_fes_flash_set_off, 0, 0, 0, 0, &rc);
    EXPECT_FALSE(device_.FlashOn());
    Ask(cmd_fes_erase_key, 0, 0, 0, 0, &rc);
    EXPECT_EQ(rc, kHostOk);
    EXPECT_EQ(device_.KeysErased(), 1u);
    Ask(FEX_CMD_fes_reserved_220, 0, 0, 0, 0, &rc);
    EXPECT_EQ(rc, kHostOk);
    Ask(0x2FF, 0, 0, 0, 0, &rc);
    EXPECT_EQ(rc, kHostBadStatus) << "unknown code";
}

TEST_F(FesDevice, FesCommandsAreRefusedInFelMode) {
    device_.Plug(VD_DEVICE_MODE_FEL);
    pipe_ = PipeTo(device_, device_.Open());
    int rc = -9;
    Ask(FEX_CMD_fes_query_storage, 0, 0, 0, 4, &rc);
    EXPECT_EQ(rc, kHostBadStatus);
}

TEST_F(FesDevice, ACommandWhoseStatusIsNeverReadDoesNotDesynchroniseTheNext) {
    auto block = CommandBlock(cmd_fes_erase_key, 0, 0, 0);
    ASSERT_EQ(pipe_.send(block.data(), 20), 0);  // the host gave up before the status phase
    int rc = -9;
    auto answer = Ask(FEX_CMD_fes_query_storage, 0, 0, 0, 4, &rc);
    EXPECT_EQ(rc, kHostOk);
    EXPECT_EQ(vd_le32(answer.data()), 2u);
}

TEST_F(FesDevice, NextWorkDecidesWhereTheDeviceGoes) {
    PresenceLog presence(device_);
    int rc = -9;
    Ask(FEX_CMD_fes_exit, 8, 0, 0, 0, &rc);
    EXPECT_EQ(rc, kHostOk);
    EXPECT_TRUE(device_.Present()) << "next work 0 stays";
    Ask(FEX_CMD_fes_exit, 8, VD_NEXT_WORK_FEL, 0, 0, &rc);
    EXPECT_EQ(rc, kHostOk);
    EXPECT_EQ(presence.WaitFor(2), (std::vector<bool>{false, true}));
    EXPECT_EQ(device_.Mode(), VD_DEVICE_MODE_FEL);
    EXPECT_EQ(device_.LastNextWork(), VD_NEXT_WORK_FEL);

    device_.Plug(VD_DEVICE_MODE_FES);
    EXPECT_EQ(presence.WaitFor(4).size(), 4u);
    pipe_ = PipeTo(device_, device_.Open());
    Ask(FEX_CMD_fes_exit, 8, 2, 0, 0, &rc);
    EXPECT_EQ(rc, kHostOk);
    EXPECT_EQ(presence.WaitFor(5).back(), false) << "any other value boots the system: the device leaves";
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_FALSE(device_.Present());
}

}  // namespace
