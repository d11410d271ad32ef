// The FES transaction and the FES and DRAM sessions: step codes, status checks, the flash-on rule,
// sector and byte addressing with the finish bit.
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include <sim/programs.h>
#include <vd/le.h>

#include "command_fixture.h"
#include "session_fes.h"

namespace vd::command::test {
namespace {

using vd::sim::Fault;
using vd::sim::FaultKind;
using vd::sim::Phase;

class CommandFesSessionTest : public CommandTest {
  protected:
    void SetUp() override { startDevice(VD_DEVICE_MODE_FES); }
    static CSessionFes& fes(void* s) { return dynamic_cast<CSessionFes&>(*static_cast<CSessionBase*>(s)); }
};

TEST_F(CommandFesSessionTest, AMissingBufferOrAnUnsentCodeAnswersItsStepCodeAndSendsNothing) {
    struct Case {
        uint16_t code;
        int step;
    };
    void* s = connected(8);
    for (const Case& c : {Case{0x206, 53}, Case{0x207, 68}, Case{0x209, 100}, Case{0x20C, 85},
                          Case{0x20D, 85}, Case{0x214, 85}, Case{0x20E, 113}, Case{0x220, 133},
                          Case{0x221, 133}, Case{0x230, 133}, Case{0x999, 133}, Case{0x0001, 133}}) {
        EXPECT_EQ(fes(s).FesTran(makeRequest(c.code, 0, 16, 0), nullptr, 16), c.step) << std::hex << c.code;
    }
    uint8_t buffer[16];
    EXPECT_EQ(fes(s).FesTran(makeRequest(0x221, 0, 0, 0), buffer, 0), 133);
    EXPECT_TRUE(transactions().empty());
    EXPECT_TRUE(log.contains("ERR: FEX_CMD_fes_down, buffer is null\n"));
    EXPECT_TRUE(log.contains("ERR: FEX_CMD_fes_flash_size_probe, buffer is null\n"));
    cmd->DestroySession(s);
}

TEST_F(CommandFesSessionTest, TheStatusBlockDecidesAndTransferFailuresAnswerMinusOne) {
    struct Case {
        Fault fault;
        int result;
        const char* line;
    };
    void* s = connected(8);
    uint8_t storage[4];
    for (const Case& c :
         {Case{Fault{FaultKind::BadStatus, 1}, 146, "Get CSW Error"},
          Case{Fault{FaultKind::BadSignature, 1}, 146, "Get CSW Error"},
          Case{Fault{FaultKind::FailTransfer, 1, Phase::Status}, -1, "状态阶段 Fex_Recv 出错-1"},
          Case{Fault{FaultKind::ShortTransfer, 1, Phase::Status}, -1, "状态阶段 Fex_Recv 出错-1"},
          Case{Fault{FaultKind::FailTransfer, 1, Phase::Data}, -1,
               "命令 FEX_CMD_fes_query_storage数据阶段: FEX_CMD_fes_query_storage 出错-1"},
          Case{Fault{FaultKind::FailTransfer, 1, Phase::Command}, -1, "命令阶段 Fex_Send 出错-1"}}) {
        log.clear();
        device->InjectFault(c.fault);
        EXPECT_EQ(fes(s).FesTran(makeRequest(FEX_CMD_fes_query_storage, 0, 0, 0), storage, 4), c.result)
            << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        device->ClearFaults();
        // A fresh connection for the next case: a failed phase leaves the device to its own recovery.
        ASSERT_EQ(cmd->Disconnect(s), 0);
        ASSERT_EQ(cmd->Connect(s, kDevicePath, 0), 0);
    }
    EXPECT_EQ(fes(s).FesTran(makeRequest(FEX_CMD_fes_query_storage, 0, 0, 0), storage, 4), 0);
    EXPECT_EQ(vd_le32(storage), device->Config().storage_type);
    cmd->DestroySession(s);
}

TEST_F(CommandFesSessionTest, FlashTransfersUseSectorsTheFlashTagAndTheFinishBit) {
    void* s = connected(8);
    std::vector<uint8_t> data(131072);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ (i >> 9));
    device->WriteFlash(100 * 512, data.data(), data.size());

    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(cmd->Read(s, 100, 131072, back.data()), 131072);
    EXPECT_EQ(back, data);
    auto t = transactions();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].command, FEX_CMD_fes_flash_set_on);
    EXPECT_EQ(t[0].a, 0u);
    EXPECT_EQ(t[1].command, FEX_CMD_fes_up);
    EXPECT_EQ(t[1].a, 100u);
    EXPECT_EQ(t[1].b, 65536u);
    EXPECT_EQ(t[1].c, 0x8000u);
    EXPECT_EQ(t[2].a, 228u);
    EXPECT_EQ(t[2].c, 0x18000u);

    device->ClearTranscript();
    ASSERT_EQ(cmd->Write(s, 5000, 1000, data.data()), 1000);
    t = transactions();
    ASSERT_EQ(t.size(), 1u) << "flash is switched on only once per session";
    EXPECT_EQ(t[0].command, FEX_CMD_fes_down);
    EXPECT_EQ(t[0].a, 5000u);
    EXPECT_EQ(t[0].b, 1000u);
    EXPECT_EQ(t[0].c, 0x18000u);
    std::vector<uint8_t> flash(1000);
    device->ReadFlash(5000 * 512, flash.data(), flash.size());
    EXPECT_EQ(0, std::memcmp(flash.data(), data.data(), 1000));
    cmd->DestroySession(s);

    void* writer = connected(8);
    ASSERT_EQ(cmd->Write(writer, 0, 512, data.data()), 512);
    EXPECT_EQ(transactions().front().command, FEX_CMD_fes_flash_set_on) << "each session switches flash on";
    cmd->DestroySession(writer);
}

TEST_F(CommandFesSessionTest, AFailedFlashOnIsNotReportedAndAFailedPieceEndsTheTransfer) {
    void* s = connected(8);
    std::vector<uint8_t> data(3 * 65536);
    device->InjectFault(Fault{FaultKind::BadStatus, 1});  // the flash-on
    EXPECT_EQ(cmd->Read(s, 0, 512, data.data()), 512);

    device->ClearTranscript();
    device->InjectFault(Fault{FaultKind::FailTransfer, 2});
    EXPECT_EQ(cmd->Read(s, 0, static_cast<uint32_t>(data.size()), data.data()), -1);
    EXPECT_EQ(transactions().size(), 2u);
    EXPECT_TRUE(log.contains("fes upload data failed, addr=0x00000000, read size=196608"));
    cmd->DestroySession(s);
}

TEST_F(CommandFesSessionTest, DramTransfersUseByteAddressesAndNoFlashOn) {
    void* s = connected(16);
    EXPECT_EQ(static_cast<CSessionBase*>(s)->GetType(), 8);
    uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(cmd->Write(s, 0x40000000, 10, ten), 10);
    auto t = transactions();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].command, FEX_CMD_fes_down);
    EXPECT_EQ(t[0].c, 0x17FFFu);

    std::vector<uint8_t> big(65536 + 100);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 13);
    device->WriteMemory(0x40001000, big.data(), big.size());
    device->ClearTranscript();
    std::vector<uint8_t> back(big.size());
    ASSERT_EQ(cmd->Read(s, 0x40001000, static_cast<uint32_t>(back.size()), back.data()), int(back.size()));
    EXPECT_EQ(back, big);
    t = transactions();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].a, 0x40001000u);
    EXPECT_EQ(t[0].c, 0x7F00u);
    EXPECT_EQ(t[1].a, 0x40001000u + 65536);
    EXPECT_EQ(t[1].b, 100u);
    EXPECT_EQ(t[1].c, 0x17F00u);
    EXPECT_FALSE(device->FlashOn());
    cmd->DestroySession(s);
}

TEST_F(CommandFesSessionTest, RefusedRangesSendNothing) {
    void* s = connected(8);
    uint8_t byte = 0;
    EXPECT_EQ(cmd->Read(s, 0, 0x80000000u, &byte), -1);
    EXPECT_EQ(cmd->Read(s, 0xFFFFFFFFu, 1024, &byte), -1) << "the sectors would run past 2^32";
    EXPECT_EQ(cmd->Write(s, 0, 512, nullptr), -1);
    EXPECT_EQ(cmd->Read(s, 0, 0, &byte), 0);
    EXPECT_TRUE(transactions().empty());
    cmd->DestroySession(s);
}

TEST_F(CommandFesSessionTest, NextWorkSendsTheExitCommandWithModeEight) {
    ASSERT_EQ(cmd->NextWork(kDevicePath, 3), 0);
    auto t = transactions();
    ASSERT_EQ(t.size(), 2u);  // the verify of Connect, then the next work
    EXPECT_EQ(t[1].command, FEX_CMD_fes_exit);
    EXPECT_EQ(t[1].a, 8u);
    EXPECT_EQ(t[1].b, 3u);
    EXPECT_EQ(device->LastNextWork(), 3u);
    EXPECT_EQ(transport->openHandles(), 0);

    device->InjectFault(Fault{FaultKind::BadStatus, 2});
    EXPECT_EQ(cmd->NextWork(kDevicePath, 3), -1);
}

TEST_F(CommandFesSessionTest, DestroyingASessionEndsATransferStalledOnIt) {
    void* s = connected(8);
    device->InjectFault(Fault{FaultKind::Stall, 2});  // the first piece after the flash-on
    std::vector<uint8_t> buffer(65536);
    auto read = std::async(std::launch::async, [&] { return cmd->Read(s, 0, 65536, buffer.data()); });
    auto stalled = [&] {
        for (const auto& e : device->Transcript())
            if (!e.fault.empty()) return true;
        return false;
    };
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stalled() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(stalled());
    cmd->DestroySession(s);
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        device->Unplug(VD_SIM_NEVER);  // frees the stalled call so the test can end
        FAIL() << "the stalled transfer did not end when its session was destroyed";
    }
    EXPECT_EQ(read.get(), -1);
    EXPECT_EQ(transport->openHandles(), 0);
}

}  // namespace
}  // namespace vd::command::test
