// The simulated device in FEL mode: verify, memory reads and writes, refusals and run hooks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device_host.h"

namespace {

using namespace vd::test;
using vd::sim::Device;
using vd::sim::DeviceConfig;
using vd::sim::TransferResult;

class FelDevice : public ::testing::Test {
  protected:
    FelDevice() : device_(Config()), conn_(device_.Open()), pipe_(PipeTo(device_, conn_)) {}
    static DeviceConfig Config() {
        DeviceConfig c;
        c.hardware_id = 0x1817;
        return c;
    }
    int Write(uint32_t address, const std::vector<uint8_t>& data) {
        auto copy = data;
        return FelRequest(pipe_, FEX_CMD_fel_down, address, static_cast<uint32_t>(copy.size()), copy.data(),
                          static_cast<uint32_t>(copy.size()));
    }
    int Run(uint32_t address) { return FelRequest(pipe_, FEX_CMD_fel_run, address, 0, nullptr, 0); }
    std::vector<uint8_t> Read(uint32_t address, uint32_t length, int* rc = nullptr) {
        std::vector<uint8_t> out(length);
        int r = FelRequest(pipe_, FEX_CMD_fel_up, address, length, out.data(), length);
        if (rc) *rc = r;
        return out;
    }

    Device device_;
    uint32_t conn_;
    HostPipe pipe_;
};

TEST_F(FelDevice, VerifyAnswersTheDeviceStatusInBothModes) {
    for (uint16_t mode : {VD_DEVICE_MODE_FEL, VD_DEVICE_MODE_FES}) {
        device_.Plug(mode);
        uint32_t conn = device_.Open();
        ASSERT_NE(conn, 0u);
        uint8_t reply[32];
        ASSERT_EQ(FelRequest(PipeTo(device_, conn), FEX_CMD_common_verify, 0, 0, reply, 32), kHostOk);
        EXPECT_EQ(std::memcmp(reply, "VDUSBFEX", 8), 0);
        EXPECT_EQ(vd_le32(reply + 8), 0x1817u);
        EXPECT_EQ(vd_le16(reply + 16), mode);
    }
}

TEST_F(FelDevice, MemoryWrittenByFelRequestsReadsBack) {
    std::vector<uint8_t> data(65536);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ (i >> 8));
    ASSERT_EQ(Write(0x4A000000, data), kHostOk);
    ASSERT_EQ(Write(0x4A010000, {1, 2, 3}), kHostOk);
    int rc = -9;
    EXPECT_EQ(Read(0x4A000000, 65536, &rc), data);
    EXPECT_EQ(rc, kHostOk);
    EXPECT_EQ(Read(0x4A010000, 4), (std::vector<uint8_t>{1, 2, 3, 0}));
    EXPECT_EQ(Read(0x10000, 8), std::vector<uint8_t>(8, 0));  // never written
}

TEST_F(FelDevice, RefusedRequestsKeepTheirDataPhaseAndAnswerStatusOne) {
    struct Case {
        uint16_t mode, command;
        uint32_t a, b;
        const char* what;
    } cases[] = {
        {VD_DEVICE_MODE_FEL, FEX_CMD_fel_up, 0, 65537, "a read longer than one request"},
        {VD_DEVICE_MODE_FEL, FEX_CMD_fel_up, 0xFFFFFFF0u, 32, "a read past the address space"},
        {VD_DEVICE_MODE_FES, FEX_CMD_fel_up, 0, 16, "a memory read in FES mode"},
        {VD_DEVICE_MODE_FES, FEX_CMD_fel_down, 0, 16, "a memory write in FES mode"},
        {VD_DEVICE_MODE_FES, FEX_CMD_fel_run, 0, 0, "a run in FES mode"},
        {VD_DEVICE_MODE_FEL, 0x0200, 0, 0, "an unknown FEL command"},
    };
    for (const Case& c : cases) {
        device_.Plug(c.mode);
        uint32_t conn = device_.Open();
        std::vector<uint8_t> buffer(c.b);
        uint32_t data = c.command == FEX_CMD_fel_up || c.command == FEX_CMD_fel_down ? c.b : 0;
        EXPECT_EQ(FelRequest(PipeTo(device_, conn), c.command, c.a, c.b, buffer.data(), data), kHostBadStatus)
            << c.what;
        uint8_t reply[32];
        EXPECT_EQ(FelRequest(PipeTo(device_, conn), FEX_CMD_common_verify, 0, 0, reply, 32), kHostOk)
            << "the device answers after " << c.what;
    }
}

TEST_F(FelDevice, TransfersThatAreNoCommandStall) {
    uint8_t junk[7] = {};
    EXPECT_EQ(device_.Out(conn_, junk, sizeof junk).status, TransferResult::Stall);
    uint8_t in[13];
    EXPECT_EQ(device_.In(conn_, in, sizeof in).status, TransferResult::Stall) << "nothing to send";
    auto entries = device_.Transcript();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().kind, vd::sim::EntryKind::Garbage);
}

TEST_F(FelDevice, Fes1WritesDramIntoItsLogAreaAfterItsDelay) {
    auto fes1 = Program(VD_SIM_PROGRAM_FES1, 50, 1, 0x100, 0x00028000, 0x00028400);
    ASSERT_EQ(Write(0x00028400, fes1), kHostOk);
    ASSERT_EQ(Run(0x00028400), kHostOk);
    std::vector<uint8_t> area;
    ASSERT_TRUE(Eventually([&] {
        area = Read(0x00028000, 136);
        return vd_le32(area.data()) == VD_SIM_RESULT_DRAM;
    }));
    EXPECT_EQ(vd_le32(area.data() + 4), 1u);
    EXPECT_EQ(vd_le32(area.data() + 8), 0x100u);
    EXPECT_EQ(vd_le32(area.data() + 8 + 31 * 4), 0x11Fu);
}

TEST_F(FelDevice, Fes1ThatNeverFinishesLeavesTheLogAreaAlone) {
    auto fes1 = Program(VD_SIM_PROGRAM_FES1, VD_SIM_NEVER, 1, 0, 0x00028000, 0x00028400);
    ASSERT_EQ(Write(0x00028400, fes1), kHostOk);
    ASSERT_EQ(Run(0x00028400), kHostOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Read(0x00028000, 8), std::vector<uint8_t>(8, 0));
}

TEST_F(FelDevice, UbootMakesTheDeviceLeaveAndComeBackInFes) {
    PresenceLog presence(device_);
    auto uboot = Program(VD_SIM_PROGRAM_UBOOT, 30, 0, 0, 0, 0x4A000000, 4096);
    ASSERT_EQ(Write(0x4A000000, uboot), kHostOk);
    ASSERT_EQ(Run(0x4A000000), kHostOk);
    EXPECT_EQ(presence.WaitFor(2), (std::vector<bool>{false, true}));
    EXPECT_EQ(device_.Mode(), VD_DEVICE_MODE_FES);
    uint8_t request[16] = {1};
    EXPECT_EQ(device_.Out(conn_, request, 16).status, TransferResult::Gone) << "old handles die";
    auto entries = device_.Transcript();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2].kind, vd::sim::EntryKind::Unplug);
    EXPECT_EQ(entries.back().kind, vd::sim::EntryKind::Plug);
    EXPECT_EQ(entries.back().mode, VD_DEVICE_MODE_FES);
}

TEST_F(FelDevice, TestProgramHoldsRequestsUntilItWritesItsResult) {
    auto program = Program(VD_SIM_PROGRAM_TEST, 80, VD_SIM_RESULT_ERAM, 7, 0x00040000, 0x00041000);
    ASSERT_EQ(Write(0x00041000, program), kHostOk);
    ASSERT_EQ(Write(0x00040000, std::vector<uint8_t>(260, 0)), kHostOk);
    ASSERT_EQ(Run(0x00041000), kHostOk);
    int rc = -9;
    auto area = Read(0x00040000, 260, &rc);  // held until the program ends
    EXPECT_EQ(rc, kHostOk);
    EXPECT_EQ(vd_le32(area.data()), VD_SIM_RESULT_ERAM);
    EXPECT_EQ(vd_le32(area.data() + 4), 7u);
    EXPECT_EQ(vd_le32(area.data() + 4 + 63 * 4), 70u);
}

TEST_F(FelDevice, TestProgramThatNeverEndsHoldsRequestsUntilTheHostGivesUp) {
    auto program = Program(VD_SIM_PROGRAM_TEST, VD_SIM_NEVER, VD_SIM_RESULT_DRAM, 0, 0x00040000, 0x00041000);
    ASSERT_EQ(Write(0x00041000, program), kHostOk);
    ASSERT_EQ(Run(0x00041000), kHostOk);
    std::atomic<bool> give_up{false};
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        give_up = true;
    });
    auto request = Request(FEX_CMD_fel_up, 0x00040000, 260);
    auto r = device_.Out(conn_, request.data(), 16, [&] { return give_up.load(); });
    closer.join();
    EXPECT_EQ(r.status, TransferResult::Gone);
    device_.Plug(VD_DEVICE_MODE_FEL);       // already present: replugging does not end the program...
    device_.Unplug(0, VD_DEVICE_MODE_FEL);  // ...a power cycle does
    ASSERT_TRUE(Eventually([&] { return device_.Present(); }));
    uint32_t conn = device_.Open();
    uint8_t reply[32];
    EXPECT_EQ(FelRequest(PipeTo(device_, conn), FEX_CMD_common_verify, 0, 0, reply, 32), kHostOk);
}

TEST_F(FelDevice, RunOfCodeWithoutDescriptorDoesNothing) {
    ASSERT_EQ(Write(0x2000, std::vector<uint8_t>(128, 0x11)), kHostOk);
    ASSERT_EQ(Run(0x2000), kHostOk);
    EXPECT_TRUE(device_.Present());
    EXPECT_EQ(device_.Mode(), VD_DEVICE_MODE_FEL);
    EXPECT_EQ(Read(0x2000, 4), std::vector<uint8_t>(4, 0x11));
}

}  // namespace
