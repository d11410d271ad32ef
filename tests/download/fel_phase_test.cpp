// The FEL phase: fes1, DRAM initialisation, u-boot, and the checks on the FEL block.
#include <string.h>

#include "demo_firmware.h"
#include "download_fixture.h"
#include "fel_phase.h"
#include "vd/le.h"

namespace vd::test {
namespace {

using namespace vd::tools;

constexpr uint32_t kLog = firmware::kFes1LogAddress;

class FelPhaseTest : public DownloadTest {
  protected:
    void SetUp() override {
        DownloadTest::SetUp();
        memset(&fel, 0, sizeof fel);
        fel.EraseAnswer = &answer;
        fel.fes = &fes_value;
        strcpy(fel.DevicePath, "fake:dev");
        fel.efex_if = FakeDevice::transport();
        fel.img_if = FakeImage::image_interface();
        strcpy(fel.ImagePath, "fake.img");
        // fes1 reports DRAM as soon as it runs.
        device.on_run = [this](FakeDevice& d, uint32_t address) {
            if (address != firmware::kFes1RunAddress || !dram_ready) return;
            uint8_t log[136] = {};
            vd_put_le32(log, 0x4D415244);
            vd_put_le32(log + 4, params_valid);
            d.write_memory(kLog, log, sizeof log);
        };
    }
    void add_boot(uint32_t fes1_bytes, uint32_t uboot_bytes) {
        image.add("FES     ", "FES_1-0000000000", firmware::make_fes1(fes1_bytes < 96 ? 96 : fes1_bytes));
        if (fes1_bytes < 96) image.fake_length("FES_1-0000000000", fes1_bytes);
        std::vector<uint8_t> uboot = firmware::make_uboot(uboot_bytes < 256 ? 256 : uboot_bytes);
        uboot.resize(uboot_bytes);
        image.add("12345678", "UBOOT_0000000000", uboot);
    }
    std::vector<Transaction> fel_writes() const {
        std::vector<Transaction> out;
        for (const Transaction& t : device.fel_requests)
            if (t.code == FEX_CMD_fel_down) out.push_back(t);
        return out;
    }

    TOOL_FEL_PARA_t fel{};
    uint32_t answer = 0xFFFFFFFF;
    uint64_t fes_value = 0;
    bool dram_ready = true;
    uint32_t params_valid = 1;
};

TEST_F(FelPhaseTest, SwitchesDownloadsFes1ThenUbootAndClosesEverything) {
    add_boot(8192, 300 * 1024);
    ASSERT_EQ(ToolEntry_fel(&fel, nullptr), 0);
    EXPECT_EQ(answer, 0u);
    ASSERT_EQ(device.runs.size(), 2u);
    EXPECT_EQ(device.runs[0], firmware::kFes1RunAddress);
    EXPECT_EQ(device.runs[1], firmware::kUbootRunAddress);
    // u-boot lands whole, with its flag bit set in the device's copy.
    const std::vector<uint8_t> uboot = device.memory(firmware::kUbootRunAddress, 300 * 1024);
    EXPECT_EQ(vd_le32(uboot.data() + 224) & 0x10u, 0x10u);
    EXPECT_TRUE(printed("dram paras[31]: 0x"));
    EXPECT_EQ(device.open_handles, 0);
    EXPECT_EQ(image.open_images, 0);
    EXPECT_EQ(image.open_items, 0);
}

TEST_F(FelPhaseTest, Fes1SizeLimits) {
    struct Case {
        uint32_t bytes;
        int result;
    };
    for (const Case c : {Case{0x7000, -1}, Case{0x6FFF, 0}, Case{35, -1}}) {
        SCOPED_TRACE(c.bytes);
        image.add("FES     ", "FES_1-0000000000", firmware::make_fes1(c.bytes < 96 ? 96 : c.bytes));
        image.fake_length("FES_1-0000000000", c.bytes);
        image.add("12345678", "UBOOT_0000000000", firmware::make_uboot(1024));
        device.runs.clear();
        EXPECT_EQ(ToolEntry_fel(&fel, nullptr), c.result);
        EXPECT_EQ(device.runs.empty(), c.result != 0);
        EXPECT_EQ(image.open_items, 0);
    }
}

TEST_F(FelPhaseTest, UbootGoesInPiecesOf64KiB) {
    struct Case {
        uint32_t bytes;
        std::vector<uint32_t> pieces;
    };
    const Case cases[] = {{65536, {65536}}, {65537, {65536, 1}}, {4000, {4000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        add_boot(8192, c.bytes);
        device.fel_requests.clear();
        ASSERT_EQ(ToolEntry_fel(&fel, nullptr), 0);
        std::vector<uint32_t> pieces;
        for (const Transaction& t : fel_writes())
            if (t.a >= firmware::kUbootRunAddress) pieces.push_back(t.b);
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST_F(FelPhaseTest, UbootShorterThanItsFlagWordIsRefused) {
    add_boot(8192, 227);
    EXPECT_EQ(ToolEntry_fel(&fel, nullptr), -1);
    EXPECT_EQ(device.runs.size(), 1u);  // fes1 only
    EXPECT_EQ(device.open_handles, 0);
}

TEST_F(FelPhaseTest, DramThatNeverComesUpFailsAfterFivePolls) {
    add_boot(8192, 4096);
    dram_ready = false;
    EXPECT_EQ(ToolEntry_fel(&fel, nullptr), -1);
    EXPECT_EQ(slept_ms(), 2500u);
    EXPECT_TRUE(printed("ERR: configure dram para timeout\n"));
    EXPECT_EQ(device.runs.size(), 1u);
    EXPECT_EQ(device.open_handles, 0);
    EXPECT_EQ(image.open_images, 0);
}

TEST_F(FelPhaseTest, DramWithoutValidParametersStillCounts) {
    add_boot(8192, 4096);
    params_valid = 0;
    EXPECT_EQ(ToolEntry_fel(&fel, nullptr), 0);
    EXPECT_FALSE(printed("dram paras["));
}

TEST_F(FelPhaseTest, UnusableBlocksAreRefusedUntouched) {
    EXPECT_EQ(ToolEntry_fel(nullptr, nullptr), 255);
    const std::vector<std::pair<const char*, void (*)(TOOL_FEL_PARA_t&)>> spoilers = {
        {"fes", [](TOOL_FEL_PARA_t& b) { b.fes = nullptr; }},
        {"efex_if", [](TOOL_FEL_PARA_t& b) { b.efex_if = nullptr; }},
        {"img_if", [](TOOL_FEL_PARA_t& b) { b.img_if = nullptr; }},
        {"EraseAnswer", [](TOOL_FEL_PARA_t& b) { b.EraseAnswer = nullptr; }},
        {"DevicePath", [](TOOL_FEL_PARA_t& b) { memset(b.DevicePath, 'x', sizeof b.DevicePath); }},
        {"ImagePath", [](TOOL_FEL_PARA_t& b) { memset(b.ImagePath, 'x', sizeof b.ImagePath); }},
    };
    for (const auto& [name, spoil] : spoilers) {
        SCOPED_TRACE(name);
        TOOL_FEL_PARA_t copy = fel;
        spoil(copy);
        answer = 0xFFFFFFFF;
        EXPECT_EQ(ToolEntry_fel(&copy, nullptr), 255);
        EXPECT_EQ(answer, 0xFFFFFFFFu);
    }
    EXPECT_EQ(device.opens, 0);
}

TEST_F(FelPhaseTest, DeviceOrImageThatDoesNotOpenFails) {
    add_boot(8192, 4096);
    device.refuse_open = true;
    EXPECT_EQ(ToolEntry_fel(&fel, nullptr), -1);
    EXPECT_EQ(answer, 0u);  // the answer is written before the device is opened
    device.refuse_open = false;
    image.refuse_open = true;
    EXPECT_EQ(ToolEntry_fel(&fel, nullptr), -1);
    EXPECT_TRUE(printed("Fel phase open img fail"));
    EXPECT_EQ(device.open_handles, 0);
}

struct Asked {
    std::vector<std::string> texts;
    std::vector<int> answers;
};
Asked* g_asked = nullptr;
int ask(int, int, const char* text) {
    g_asked->texts.push_back(text);
    const int a = g_asked->answers.front();
    g_asked->answers.erase(g_asked->answers.begin());
    return a;
}

TEST_F(FelPhaseTest, ForceFormatQuestionOnlyWhenEnabled) {
    add_boot(8192, 4096);
    struct Case {
        uint32_t enable;
        std::vector<int> answers;
        size_t asked;
        uint32_t answer;
    };
    const Case cases[] = {{0, {1, 1}, 0, 0},
                          {VD_TOOL_CHOOSE_MODE_ENABLE, {0}, 1, 0},
                          {VD_TOOL_CHOOSE_MODE_ENABLE, {1, 0}, 2, 0},
                          {VD_TOOL_CHOOSE_MODE_ENABLE, {1, 1}, 2, 1}};
    for (const Case& c : cases) {
        Asked asked{{}, c.answers};
        g_asked = &asked;
        fel.ChooseModeEnable = c.enable;
        EXPECT_EQ(ToolEntry_fel(&fel, ask), 0);
        EXPECT_EQ(asked.texts.size(), c.asked);
        EXPECT_EQ(answer, c.answer);
        if (c.asked) {
            EXPECT_NE(asked.texts[0].find("mandatory format"), std::string::npos);
        }
    }
    g_asked = nullptr;
}

}  // namespace
}  // namespace vd::test
