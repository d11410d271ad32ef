// The library's FES transaction layer against the fake device.
#include "download_fixture.h"
#include "fes_commands.h"

namespace vd::test {
namespace {

using namespace vd::tools;

class FesLayerTest : public DownloadTest {};

struct PieceCase {
    const char* label;
    uint32_t length;
    uint32_t tag;
    std::vector<Transaction> expected;  // code, a, b, c, data bytes
};

TEST_F(FesLayerTest, DownSplitsIntoPiecesAndAddressesByTag) {
    const std::vector<PieceCase> cases = {
        {"one full piece", 65536, 0, {{0x206, 100, 65536, 0x10000, 65536}}},
        {"one byte more", 65537, 0, {{0x206, 100, 65536, 0, 65536}, {0x206, 228, 1, 0x10000, 1}}},
        {"erase flag block", 16, FES_TAG_ERASE_FLAG, {{0x206, 100, 16, 0x7F04 + 0x10000, 16}}},
        {"byte addressing",
         65536 + 10,
         FES_TAG_MBR,
         {{0x206, 100, 65536, 0x7F01, 65536}, {0x206, 100 + 65536, 10, 0x17F01, 10}}},
    };
    PrivInfo* info = open_record();
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.label);
        device.transcript.clear();
        std::vector<uint8_t> data(c.length, 0x5A);
        ASSERT_EQ(cmd_fes_down(info, data.data(), 100, c.length, c.tag), 0);
        ASSERT_EQ(device.transcript.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(device.transcript[i].code, c.expected[i].code);
            EXPECT_EQ(device.transcript[i].a, c.expected[i].a);
            EXPECT_EQ(device.transcript[i].b, c.expected[i].b);
            EXPECT_EQ(device.transcript[i].c, c.expected[i].c);
            EXPECT_EQ(device.transcript[i].data_bytes, c.expected[i].data_bytes);
        }
    }
}

TEST_F(FesLayerTest, ZeroOrNegativeLengthSendsNothing) {
    PrivInfo* info = open_record();
    uint8_t byte = 0;
    EXPECT_EQ(cmd_fes_down(info, &byte, 0, 0, 0), 0);
    EXPECT_EQ(cmd_fes_up(info, &byte, 0, -5, 0), 0);
    EXPECT_TRUE(device.transcript.empty());
    EXPECT_TRUE(printed("PANIC : cmd_fes_down() : data len == 0\n"));
}

TEST_F(FesLayerTest, RefusedCallsAnswerTheirStepAndSendNothing) {
    struct Case {
        uint16_t code;
        int step;
    };
    const Case cases[] = {{0x206, 239}, {0x207, 255}, {0x209, 289}, {0x20C, 273}, {0x20D, 273},
                          {0x214, 273}, {0x20E, 318}, {0x230, 304}, {0x999, 341}, {0x102, 341}};
    PrivInfo* info = open_record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        FesRequest request{};
        request.command = c.code;
        EXPECT_EQ(Fex_command(info, &request, nullptr, 4), c.step);
    }
    EXPECT_EQ(Fex_command(nullptr, nullptr, nullptr, 0), 208);
    EXPECT_TRUE(device.transcript.empty());
}

TEST_F(FesLayerTest, StatusAndTransferFailuresComeBackAsTheirResults) {
    PrivInfo* info = open_record();
    FesRequest request{};
    request.command = FEX_CMD_fes_flash_set_on;
    device.bad_status_at = 0;
    EXPECT_EQ(Fex_command(info, &request, nullptr, 0), 359);
    EXPECT_TRUE(printed("Get CSW Error\n"));
    device.fail_transaction = 1;
    EXPECT_EQ(Fex_command(info, &request, nullptr, 0), VD_FEX_ERR_IO);
    device.fail_code = FEX_CMD_fes_flash_set_on;
    EXPECT_EQ(cmd_fes_flash_set(info, 0, 1), -1);  // every wrapper turns it into -1
}

TEST_F(FesLayerTest, ErasingKeysSendsAnAllZeroRequest) {
    PrivInfo* info = open_record();
    ASSERT_EQ(cmd_fes_erase_key_run(info), 0);
    ASSERT_EQ(device.transcript.size(), 1u);
    const Transaction& t = device.transcript[0];
    EXPECT_EQ(t.code, 0x221);
    EXPECT_EQ(t.a | t.b | t.c, 0u);
}

TEST_F(FesLayerTest, VerifyWaitsForTheDeviceFiveTimesThenGivesUp) {
    PrivInfo* info = open_record();
    device.unfinished_checks = 100;
    EXPECT_EQ(efex_verify_status(info, FES_TAG_MBR), -1);
    EXPECT_EQ(sent(FEX_CMD_fes_verify_status).size(), 5u);
    EXPECT_EQ(slept_ms(), 1500u);
    EXPECT_TRUE(printed("ERR : efex_verify_transfer_status timeout\n"));

    device.unfinished_checks = 2;
    device.verify_status_crc = 0;
    EXPECT_EQ(efex_verify_status(info, FES_TAG_MBR), 0);
    device.verify_status_crc = 7;
    EXPECT_EQ(efex_verify_status(info, FES_TAG_MBR), -1);
}

TEST_F(FesLayerTest, TransferCheckComparesTheDeviceChecksum) {
    PrivInfo* info = open_record();
    std::vector<uint8_t> data = firmware::pattern(5000, 3);
    device.write_flash(40, data.data(), data.size());
    const uint32_t sum = firmware::device_checksum(data.data(), data.size());
    EXPECT_EQ(efex_verify_transfer_status(info, 0, 40, data.size(), sum), 0);
    EXPECT_EQ(efex_verify_transfer_status(info, 0, 40, data.size(), sum + 1), -1);
    const auto verifies = sent(FEX_CMD_fes_verify);
    ASSERT_FALSE(verifies.empty());
    EXPECT_EQ(verifies[0].a, 40u);
    EXPECT_EQ(verifies[0].b, 5000u);
    EXPECT_EQ(verifies[0].c, 0u);
}

TEST_F(FesLayerTest, UbootBlockCheckAnswersTheKeptAddress) {
    PrivInfo* info = open_record();
    device.uboot_blk_value = 0x43000000;
    EXPECT_EQ(efex_verify_uboot_blk(info, 0), 0x43000000);
    device.fail_code = FEX_CMD_fes_verify_uboot_blk;
    EXPECT_EQ(efex_verify_uboot_blk(info, 0), -1);
}

TEST_F(FesLayerTest, FailedQueryLeavesTheAnswerWordAlone) {
    PrivInfo* info = open_record();
    device.fail_code = FEX_CMD_fes_query_secure;
    uint32_t answer = 77;
    EXPECT_EQ(cmd_fes_query_secure(info, &answer), -1);
    EXPECT_EQ(answer, 77u);
    EXPECT_TRUE(printed("PANIC : cmd_fes_query_secure() : run fail \n"));
}

}  // namespace
}  // namespace vd::test
