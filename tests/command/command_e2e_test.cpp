// End to end: the VardoCommand module with Tambour against vardo-devsim in another process.
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <platform/module.h>
#include <sim/programs.h>
#include <vd/le.h>

#include "e2e_fixture.h"
#include "execute_outcome.h"
#include "test_files.h"

namespace vd::command::test {
namespace {

using vd::sim::EntryKind;
using vd::sim::TranscriptEntry;

std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 31 + seed) ^ (i >> 11));
    return bytes;
}

// Does a read started with std::async end within 20 s? A hung one must be ended before its future
// goes, whose destructor waits for it.
bool endsInTime(std::future<int>& read) {
    return read.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

TEST_F(CommandE2eTest, InitWithoutTablesLoadsTheTransportAndTheImageDecoderByName) {
    std::ifstream maps("/proc/self/maps");
    std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("/Tambour.so"), std::string::npos);
    EXPECT_NE(all.find("/Mortise64.so"), std::string::npos);
    DeviceStatus status;
    EXPECT_EQ(cmd->GetDeviceStatus(path.c_str(), &status), 0) << "the loaded transport reaches the device";
}

TEST_F(CommandE2eTest, FelSessionSlotsReadWriteRunSendAndRecv) {
    void* s = cmd->CreateSession(VD_SESSION_TYPE_EFEX);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(cmd->Connect(s, path.c_str(), 0), 0);
    mark();

    std::vector<uint8_t> data = pattern(200000, 7);
    ASSERT_EQ(cmd->Write(s, 0x40000000, static_cast<uint32_t>(data.size()), data.data()), 200000);
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(cmd->Read(s, 0x40000000, static_cast<uint32_t>(back.size()), back.data()), 200000);
    EXPECT_EQ(back, data);
    EXPECT_EQ(readMemory(0x40000000 + 65536, 16),
              std::vector<uint8_t>(data.begin() + 65536, data.begin() + 65552));
    ASSERT_EQ(cmd->Run(s, 0x40000000), 0);

    auto t = transactions();
    ASSERT_EQ(t.size(), 9u);
    const uint32_t pieces[] = {65536, 65536, 65536, 3392};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t[i].command, FEX_CMD_fel_down);
        EXPECT_EQ(t[4 + i].command, FEX_CMD_fel_up);
        EXPECT_EQ(t[i].b, pieces[i]);
        EXPECT_EQ(t[4 + i].a, 0x40000000u + 65536u * i);
    }
    EXPECT_EQ(t[8].command, FEX_CMD_fel_run);
    EXPECT_EQ(t[8].a, 0x40000000u);

    // A verify request made by hand through the raw slots: request, reply, status block.
    uint8_t request[16] = {0x01};
    ASSERT_EQ(cmd->Send(s, request, sizeof request, 0), 0);
    DeviceStatus reply;
    ASSERT_EQ(cmd->Recv(s, &reply, sizeof reply), 0);
    EXPECT_EQ(std::memcmp(reply.magic, VD_DEVICE_STATUS_MAGIC, 8), 0);
    uint8_t status[13];
    ASSERT_EQ(cmd->Recv(s, status, sizeof status), 0);
    EXPECT_EQ(status[12], 0);

    EXPECT_EQ(cmd->Disconnect(s), 0);
    EXPECT_EQ(openHandles(), 0);
    cmd->DestroySession(s);
    EXPECT_EQ(cmd->Read(s, 0, 4, back.data()), -1) << "a destroyed session is refused";
}

TEST_F(CommandE2eTest, GetDeviceStatusAnswersModeAndHardwareId) {
    restart("fel", {"--hardware-id", "0x1823"});
    DeviceStatus status;
    std::memset(&status, 0, sizeof status);
    ASSERT_EQ(cmd->GetDeviceStatus(path.c_str(), &status), 0);
    EXPECT_EQ(std::memcmp(status.magic, VD_DEVICE_STATUS_MAGIC, 8), 0);
    EXPECT_EQ(status.iHardwareID, 0x1823u);
    EXPECT_EQ(status.mode, VD_DEVICE_MODE_FEL);
    EXPECT_EQ(cmd->GetDeviceStatus(path.c_str(), nullptr), 0);
    EXPECT_EQ(transactions().size(), 4u) << "each query verifies twice: in Connect and once more";
    EXPECT_EQ(openHandles(), 0);

    restart("fes");
    ASSERT_EQ(cmd->GetDeviceStatus(path.c_str(), &status), 0);
    EXPECT_EQ(status.mode, VD_DEVICE_MODE_FES);
    EXPECT_EQ(cmd->GetDeviceStatus("sim:nobody", &status), -1);
}

TEST_F(CommandE2eTest, FesFlashUsesSectorsTheFlashTagTheFinishBitAndOneFlashOn) {
    restart("fes");
    void* s = cmd->CreateSession(VD_SESSION_TYPE_EFES);
    ASSERT_EQ(cmd->Connect(s, path.c_str(), 0), 0);
    mark();

    std::vector<uint8_t> data = pattern(3 * 65536 + 512, 3);
    ASSERT_EQ(cmd->Write(s, 100, static_cast<uint32_t>(data.size()), data.data()), int(data.size()));
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(cmd->Read(s, 100, static_cast<uint32_t>(back.size()), back.data()), int(back.size()));
    EXPECT_EQ(back, data);
    EXPECT_EQ(readFlash(100 * 512 + 3 * 65536, 512), std::vector<uint8_t>(data.end() - 512, data.end()));

    auto t = transactions();
    ASSERT_EQ(t.size(), 9u);
    EXPECT_EQ(t[0].command, FEX_CMD_fes_flash_set_on);
    for (int i = 0; i < 4; ++i) {
        for (const TranscriptEntry& e : {t[1 + i], t[5 + i]}) {
            EXPECT_EQ(e.a, 100u + 128u * i);
            EXPECT_EQ(e.b, i < 3 ? 65536u : 512u);
            EXPECT_EQ(e.c, i < 3 ? 0x8000u : 0x18000u);
        }
        EXPECT_EQ(t[1 + i].command, FEX_CMD_fes_down);
        EXPECT_EQ(t[5 + i].command, FEX_CMD_fes_up);
    }
    cmd->DestroySession(s);
    EXPECT_EQ(openHandles(), 0);
}

TEST_F(CommandE2eTest, DramSessionUsesByteAddressesAndNoFlashOn) {
    restart("fes");
    void* s = cmd->CreateSession(VD_SESSION_TYPE_DRAM);
    ASSERT_EQ(cmd->Connect(s, path.c_str(), 0), 0);
    mark();
    std::vector<uint8_t> data = pattern(65536 + 10, 9);
    ASSERT_EQ(cmd->Write(s, 0x40100000, static_cast<uint32_t>(data.size()), data.data()), int(data.size()));
    EXPECT_EQ(readMemory(0x40100000 + 65536, 10), std::vector<uint8_t>(data.end() - 10, data.end()));
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(cmd->Read(s, 0x40100000, static_cast<uint32_t>(back.size()), back.data()), int(back.size()));
    EXPECT_EQ(back, data);
    auto t = transactions();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].c, 0x7FFFu);
    EXPECT_EQ(t[1].a, 0x40100000u + 65536);
    EXPECT_EQ(t[1].c, 0x17FFFu);
    EXPECT_EQ(t[2].c, 0x7F00u);
    EXPECT_EQ(t[3].c, 0x17F00u);
    cmd->DestroySession(s);
}

TEST_F(CommandE2eTest, NextWorkAndJumpToFel) {
    restart("fes", {"--reenumerate-ms", "50"});
    ASSERT_EQ(cmd->NextWork(path.c_str(), 3), 0);
    auto t = transactions();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().command, FEX_CMD_fes_exit);
    EXPECT_EQ(t.back().a, 8u);
    EXPECT_EQ(t.back().b, 3u);
    EXPECT_TRUE(devsim.WaitForSocket("dev0", false)) << "the device boots its system and leaves";

    restart("fes", {"--reenumerate-ms", "50"});
    ASSERT_EQ(cmd->JumpToFel(path.c_str()), 0);
    EXPECT_EQ(transactions().back().b, VD_NEXT_WORK_FEL);
    // The device leaves the bus and comes back in FEL.
    DeviceStatus status{};
    bool fel = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !fel && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fel = devsim.WaitForSocket("dev0", true, 100) && cmd->GetDeviceStatus(path.c_str(), &status) == 0 &&
              status.mode == VD_DEVICE_MODE_FEL;
    }
    EXPECT_TRUE(fel);
}

// A second thread's request waits for the whole FEL transfer of the first: in the device's
// transcript the requests of one transfer are never split by another connection's.
TEST_F(CommandE2eTest, TheTransportLockKeepsAWholeFelTransferTogether) {
    void* s = cmd->CreateSession(VD_SESSION_TYPE_EFEX);
    ASSERT_EQ(cmd->Connect(s, path.c_str(), 0), 0);
    mark();
    constexpr uint32_t kLength = 64 * 65536;
    std::vector<uint8_t> buffer(kLength);
    std::atomic<bool> reading{true};
    std::thread other([&] {
        DeviceStatus status;
        while (reading) EXPECT_EQ(cmd->GetDeviceStatus(path.c_str(), &status), 0);
    });
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(cmd->Read(s, 0x10000, kLength, buffer.data()), int(kLength));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // room for the other thread
    }
    reading = false;
    other.join();
    cmd->DestroySession(s);

    auto t = transactions();
    size_t reads = 0;
    for (size_t i = 0; i < t.size();) {
        if (t[i].command != FEX_CMD_fel_up) {
            ++i;
            continue;
        }
        size_t run = 0;
        while (i + run < t.size() && t[i + run].command == FEX_CMD_fel_up) ++run;
        EXPECT_EQ(run % 64, 0u) << "a transfer was split at entry " << i;
        reads += run;
        i += run;
    }
    EXPECT_EQ(reads, 3u * 64u);
    std::vector<size_t> readAt;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].command == FEX_CMD_fel_up) readAt.push_back(i);
    ASSERT_FALSE(readAt.empty());
    size_t verifiesBetween = 0;
    for (size_t i = readAt.front(); i < readAt.back(); ++i)
        verifiesBetween += t[i].command == FEX_CMD_common_verify;
    EXPECT_GT(verifiesBetween, 0u) << "the other thread did run between the transfers";
    EXPECT_EQ(openHandles(), 0);
}

// Each injected fault under an FES flash read of three pieces gives -1, no hang and no handle left.
TEST_F(CommandE2eTest, InjectedFaultsFailTheTransferWithoutHangOrLeak) {
    struct Case {
        const char* fault;  // transactions: 1 verify of Connect, 2 flash-on, 3.. the pieces
        bool connects;
        bool unplugs;
    };
    for (const Case& c : {Case{"fail at=4", true, false}, Case{"fail at=4 phase=command", true, false},
                          Case{"fail at=4 phase=status", true, false}, Case{"short at=3", true, false},
                          Case{"bad-signature at=3", true, false}, Case{"bad-status at=5", true, false},
                          Case{"unplug at=4", true, true}, Case{"refuse-open", false, false}}) {
        SCOPED_TRACE(c.fault);
        restart("fes");
        control(std::string("fault ") + c.fault);
        void* s = cmd->CreateSession(VD_SESSION_TYPE_EFES);
        ASSERT_EQ(cmd->Connect(s, path.c_str(), 0), c.connects ? 0 : -1);
        std::vector<uint8_t> buffer(3 * 65536);
        auto read = std::async(std::launch::async, [&] { return cmd->Read(s, 0, 3 * 65536, buffer.data()); });
        if (!endsInTime(read)) {
            devsim.Stop();  // ends the hung read, so the test itself ends
            FAIL() << "the read did not end";
        }
        EXPECT_EQ(read.get(), -1);
        cmd->DestroySession(s);
        if (!c.unplugs) {
            EXPECT_EQ(openHandles(), 0);
        }
    }
}

TEST_F(CommandE2eTest, DestroyingASessionEndsATransferTheDeviceStalls) {
    restart("fes");
    void* s = cmd->CreateSession(VD_SESSION_TYPE_EFES);
    ASSERT_EQ(cmd->Connect(s, path.c_str(), 0), 0);
    control("fault stall at=2");
    std::vector<uint8_t> buffer(65536);
    auto read = std::async(std::launch::async, [&] { return cmd->Read(s, 0, 65536, buffer.data()); });
    auto stalled = [&] {
        for (const auto& e : devsim.Transcript("dev0"))
            if (!e.fault.empty() && e.fault != "-") return true;
        return false;
    };
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !stalled() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(stalled());
    cmd->DestroySession(s);
    if (!endsInTime(read)) {
        devsim.Stop();  // ends the hung read, so the test itself ends
        FAIL() << "the stalled transfer did not end when its session was destroyed";
    }
    EXPECT_EQ(read.get(), -1);
    EXPECT_EQ(openHandles(), 0);
}

TEST_F(CommandE2eTest, FelExecuteRunsTestProgramsWithParametersAndATimeOut) {
    constexpr uint32_t kLog = 0x00028000, kRun = 0x00030000;
    TestFolder files;
    std::string par = files.write("case.par", "[paras]\nfreq=0x2A0\nsize=64\n");
    struct Case {
        uint32_t delayMs, word;
        int timeoutMs, result, count;
        uint32_t expectWord;
    };
    for (const Case& c : {Case{100, VD_SIM_RESULT_DRAM, 0, 0, 1, VD_SIM_RESULT_DRAM},
                          Case{100, VD_SIM_RESULT_ERAM, 0, 0, 32, VD_SIM_RESULT_ERAM},
                          Case{100, 0x4C494146, 0, -1, 4, 0x4C494146},
                          Case{VD_SIM_NEVER, VD_SIM_RESULT_DRAM, 2000, -1, 4, 0}}) {
        SCOPED_TRACE(c.word);
        restart("fel");
        std::string bin = files.write("p.bin", testProgram(kLog, kRun, c.delayMs, c.word, 0x55, 4096));
        resetOutcome();
        EXPECT_EQ(cmd->FelExecute(path.c_str(), bin.c_str(), par.c_str(), c.timeoutMs, recordOutcome),
                  c.result);
        ExecuteOutcome outcome = lastOutcome();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.count, c.count);
        EXPECT_EQ(outcome.word, c.expectWord);
        if (c.expectWord != 0) {
            ASSERT_EQ(outcome.values.size(), 64u);
            EXPECT_EQ(outcome.values[0], 0x55u);
        }
        EXPECT_EQ(openHandles(), 0) << "the session's handle is closed, the abandoned read ended";
        if (c.delayMs != VD_SIM_NEVER) {
            std::vector<uint8_t> params = readMemory(kLog + 512, 12);
            ASSERT_EQ(params.size(), 12u);
            EXPECT_EQ(vd_le32(params.data()), 0x2A0u);
            EXPECT_EQ(vd_le32(params.data() + 4), 64u);
            EXPECT_EQ(vd_le32(params.data() + 8), 0u);
        }
    }
}

TEST_F(CommandE2eTest, ImageOperationsRefuseWhatCannotRun) {
    void* fel = cmd->CreateSession(VD_SESSION_TYPE_EFEX);
    EXPECT_EQ(cmd->Burn(fel, nullptr, "/x.img", 8, 2, 0x10000000), -2);
    cmd->DestroySession(fel);
    EXPECT_EQ(cmd->Fel2Fes("sim:nobody", nullptr, "/x.img"), -1);
    std::string tooLong(300, 'i');
    EXPECT_EQ(cmd->Fel2Fes(path.c_str(), nullptr, tooLong.c_str()), -1);
    EXPECT_EQ(cmd->SetParam(nullptr, 1, "/x.img"), -2);
    EXPECT_EQ(openHandles(), 0);
}

// The FEL-to-FES switch and a burn through the table, with the demonstration image and its download
// library. The tool file goes into the current folder, here a folder of the test's own.
TEST_F(CommandE2eTest, Fel2FesThenBurnWithTheDemonstrationImage) {
    std::string image = vd_program_dir() + "/firmware/demo.img";
    if (access(image.c_str(), R_OK) != 0) GTEST_SKIP() << "no demonstration image at " << image;
    void* decoder = vd_module_load("Mortise64.dll");
    ASSERT_NE(decoder, nullptr);
    auto getImage = reinterpret_cast<ImageGetInterfaceFn>(vd_module_symbol(decoder, "GetInterface"));
    const ImageInterface* images = getImage(nullptr);
    TestFolder work;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(work.path().c_str()), 0);

    EXPECT_EQ(cmd->Fel2Fes(path.c_str(), images, image.c_str()), 0);
    DeviceStatus status{};
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
         status.mode != VD_DEVICE_MODE_FES && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (cmd->GetDeviceStatus(path.c_str(), &status) != 0) status.mode = 0;
    }
    EXPECT_EQ(status.mode, VD_DEVICE_MODE_FES) << "the device comes back in FES";

    void* fes = cmd->CreateSession(VD_SESSION_TYPE_EFES);
    ASSERT_EQ(cmd->Connect(fes, path.c_str(), 0), 0);
    mark();
    EXPECT_EQ(cmd->Burn(fes, images, image.c_str(), 8, 0, 0x10000000), 0);
    cmd->DestroySession(fes);
    auto t = transactions();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().command, FEX_CMD_fes_exit);
    EXPECT_EQ(t.back().a, 8u) << "the work mode";
    EXPECT_EQ(t.back().b, 0u) << "the next-work value";
    EXPECT_EQ(chdir(previous), 0);
}

}  // namespace
}  // namespace vd::command::test
