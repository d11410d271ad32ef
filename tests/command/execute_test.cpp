// Test-program execution: download, parameters, the result word and its callback, the time-out, and
// the transport lock held while the program runs.
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <sim/programs.h>
#include <vd/le.h>

#include "command_fixture.h"
#include "execute_outcome.h"
#include "test_files.h"
#include "transport_lock.h"

namespace vd::command::test {
namespace {

using vd::sim::Fault;
using vd::sim::FaultKind;

constexpr uint32_t kLogArea = 0x00028000;
constexpr uint32_t kRunAddress = 0x00030000;

class CommandExecuteTest : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        resetOutcome();
    }
    std::string program(uint32_t delayMs, uint32_t result, uint32_t valueBase = 0x100) {
        return files.write("test.bin", testProgram(kLogArea, kRunAddress, delayMs, result, valueBase));
    }
    uint32_t memoryWord(uint32_t address) {
        uint8_t bytes[4];
        device->ReadMemory(address, bytes, 4);
        return vd_le32(bytes);
    }
    TestFolder files;
};

TEST_F(CommandExecuteTest, TheResultWordDecidesTheResultAndTheCount) {
    struct Case {
        uint32_t word;
        int result;
        int count;
    };
    for (const Case& c : {Case{VD_SIM_RESULT_DRAM, 0, 1}, Case{VD_SIM_RESULT_ERAM, 0, 32},
                          Case{0x12345678, -1, 4}, Case{0, -1, 4}}) {
        resetOutcome();
        std::string bin = program(50, c.word, 0x700);
        EXPECT_EQ(cmd->FelExecute(kDevicePath, bin.c_str(), nullptr, 0, recordOutcome), c.result) << c.word;
        ExecuteOutcome outcome = lastOutcome();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.count, c.count);
        EXPECT_EQ(outcome.word, c.word);
        ASSERT_EQ(outcome.values.size(), 64u);
        EXPECT_EQ(outcome.values[0], 0x700u);
        EXPECT_EQ(outcome.values[63], 0x700u + 63);
        EXPECT_EQ(outcome.thread, std::this_thread::get_id()) << "the callback runs on the caller's thread";
        EXPECT_EQ(transport->openHandles(), 0);
    }
    EXPECT_TRUE(log.contains("eye Pattern test OK"));
    EXPECT_TRUE(log.contains("Pattern test FAIL"));
}

TEST_F(CommandExecuteTest, TheProgramIsLoadedWholeAtItsRunAddressAndStartedThere) {
    std::vector<uint8_t> image = testProgram(kLogArea, kRunAddress, 20, VD_SIM_RESULT_DRAM, 0, 70000);
    std::string bin = files.write("big.bin", image);
    ASSERT_EQ(cmd->FelExecute(kDevicePath, bin.c_str(), nullptr, 0, nullptr), 0) << "a NULL callback is fine";
    std::vector<uint8_t> loaded(image.size());
    device->ReadMemory(kRunAddress, loaded.data(), loaded.size());
    EXPECT_EQ(loaded, image);
    bool ran = false;
    for (const auto& e : transactions())
        if (e.command == FEX_CMD_fel_run) ran = e.a == kRunAddress;
    EXPECT_TRUE(ran);
}

TEST_F(CommandExecuteTest, ParametersGoAfterTheResultAreaInKeyOrder) {
    std::vector<uint8_t> sentinel(1024, 0xEE);
    device->WriteMemory(kLogArea, sentinel.data(), sentinel.size());
    std::string par = files.write("case.par", "[paras]\nfirst=0x10\nsecond=16\nthird=0x\n[other]\nx=5\n");
    ASSERT_EQ(cmd->FelExecute(kDevicePath, program(20, VD_SIM_RESULT_DRAM).c_str(), par.c_str(), 0, nullptr),
              0);
    EXPECT_EQ(memoryWord(kLogArea + 512), 16u);
    EXPECT_EQ(memoryWord(kLogArea + 516), 16u);
    EXPECT_EQ(memoryWord(kLogArea + 520), 0u);
    EXPECT_EQ(memoryWord(kLogArea + 524), 0u) << "bytes 512..1023 are cleared before the parameters";
    EXPECT_EQ(memoryWord(kLogArea + 1020), 0u);
    EXPECT_EQ(memoryWord(kLogArea + 1024), 0u) << "the parameter area itself is untouched past 1024";
}

TEST_F(CommandExecuteTest, AnEmptyOrMissingParameterSectionWritesNothingThere) {
    std::string empty = files.write("empty.par", "[paras]\n[other]\nx=1\n");
    for (const std::string& par : {empty, files.path() + "/missing.par"}) {
        std::vector<uint8_t> sentinel(1024, 0xEE);
        device->WriteMemory(kLogArea, sentinel.data(), sentinel.size());
        ASSERT_EQ(
            cmd->FelExecute(kDevicePath, program(20, VD_SIM_RESULT_DRAM).c_str(), par.c_str(), 0, nullptr),
            0);
        EXPECT_EQ(memoryWord(kLogArea + 512), 0xEEEEEEEEu) << par;
        EXPECT_EQ(memoryWord(kLogArea + 260), 0xEEEEEEEEu) << "only bytes 0..259 are cleared";
    }
}

TEST_F(CommandExecuteTest, FailuresBeforeTheStartGiveMinusOneAndNoCallback) {
    struct Case {
        const char* what;
        std::string program;
        uint32_t faultAt;  // 0 = none; transactions: 1 verify, 2 download, 3 area clear, 4 run
    };
    std::string good = program(20, VD_SIM_RESULT_DRAM);
    for (const Case& c : {Case{"missing file", files.path() + "/absent.bin", 0},
                          Case{"shorter than its header", files.write("short.bin", std::string(11, 'x')), 0},
                          Case{"download refused", good, 2}, Case{"area clear refused", good, 3},
                          Case{"run refused", good, 4}}) {
        resetOutcome();
        if (c.faultAt) device->InjectFault(Fault{FaultKind::BadStatus, c.faultAt});
        EXPECT_EQ(cmd->FelExecute(kDevicePath, c.program.c_str(), nullptr, 0, recordOutcome), -1) << c.what;
        EXPECT_EQ(lastOutcome().calls, 0) << c.what;
        EXPECT_EQ(transport->openHandles(), 0) << c.what;
        device->ClearFaults();
    }
    EXPECT_TRUE(log.contains("failed to open bin file whit path="));
    EXPECT_TRUE(log.contains("failed to download bin data to device"));
    EXPECT_TRUE(log.contains("failed to Run bin"));
}

TEST_F(CommandExecuteTest, TheWaitGivesUpAfterTheFourthStepOfAThreeSecondTimeOut) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(cmd->FelExecute(kDevicePath, program(VD_SIM_NEVER, VD_SIM_RESULT_DRAM).c_str(), nullptr, 3000,
                              recordOutcome),
              -1);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(3900));
    ExecuteOutcome outcome = lastOutcome();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.count, 4);
    EXPECT_EQ(outcome.word, 0u);
    EXPECT_TRUE(log.contains("up log area TIME OUT."));
    // Destroying the session closed the handle, which ended the abandoned read and its hold on the
    // transport lock: other work goes on (the device itself is still busy with the program).
    EXPECT_EQ(transport->openHandles(), 0);
    std::thread probe([] {
        std::unique_lock<std::recursive_mutex> free(transportLock(), std::try_to_lock);
        EXPECT_TRUE(free.owns_lock()) << "the abandoned reader still holds the transport lock";
    });
    probe.join();
    // The device is still busy with the program; a re-plug ends it and the device answers again.
    device->Unplug(10);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device->Transcript().back().kind != vd::sim::EntryKind::Plug &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DeviceStatus status;
    EXPECT_EQ(cmd->GetDeviceStatus(kDevicePath, &status), 0);
}

TEST_F(CommandExecuteTest, OtherDeviceWorkWaitsWhileTheProgramRuns) {
    std::string bin = program(1500, VD_SIM_RESULT_DRAM);
    std::thread runner([&] { EXPECT_EQ(cmd->FelExecute(kDevicePath, bin.c_str(), nullptr, 0, nullptr), 0); });
    // Wait until the result-area read has started, then ask for the status from here.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto readStarted = [&] {
        for (const std::string& e : transport->events())
            if (e == "fel+" + std::to_string(FEX_CMD_fel_up)) return true;
        return false;
    };
    while (!readStarted() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(readStarted());
    DeviceStatus status;
    EXPECT_EQ(cmd->GetDeviceStatus(kDevicePath, &status), 0);
    runner.join();

    // The status query's open came only after the result-area read had ended.
    auto events = transport->events();
    size_t readEnd = 0, lastOpen = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i] == "fel-" + std::to_string(FEX_CMD_fel_up)) readEnd = i;
        if (events[i] == "open") lastOpen = i;
    }
    EXPECT_GT(lastOpen, readEnd);
}

}  // namespace
}  // namespace vd::command::test
