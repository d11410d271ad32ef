// Injected faults of the simulated device, one transfer level outcome each, and the transcript.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device_host.h"

namespace {

using namespace vd::test;
using vd::sim::Device;
using vd::sim::DeviceConfig;
using vd::sim::Fault;
using vd::sim::FaultKind;
using vd::sim::Phase;
using vd::sim::TransferResult;

DeviceConfig FesConfig() {
    DeviceConfig c;
    c.mode = VD_DEVICE_MODE_FES;
    return c;
}

struct FaultCase {
    FaultKind kind;
    Phase phase;
    bool write;          // the transaction: a 64-byte flash write, else a 64-byte flash read
    int host_result;     // what the host sees for the transaction
    bool present_after;  // the device is still on the bus
    const char* what;
};

class DeviceFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DeviceFault, HitsOnlyItsTransactionAndPhase) {
    const FaultCase& c = GetParam();
    Device device(FesConfig());
    uint32_t conn = device.Open();
    std::atomic<bool> closed{false};
    HostPipe pipe;
    // The host closes its handle 50 ms into any held transfer.
    auto cancel = [&] { return closed.load(); };
    pipe.send = [&](const void* data, uint32_t length) {
        auto r = device.Out(conn, data, length, cancel);
        return r.status == TransferResult::Ok && r.count == length ? 0 : -1;
    };
    pipe.recv = [&](void* data, uint32_t length) {
        auto r = device.In(conn, data, length, cancel);
        return r.status == TransferResult::Ok && r.count == length ? 0 : -1;
    };
    bool held = c.kind == FaultKind::Stall;
    std::thread closer([&] {
        if (!held) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        closed = true;
    });
    Fault fault;
    fault.kind = c.kind;
    fault.phase = c.phase;
    fault.at = 2;
    device.InjectFault(fault);

    std::vector<uint8_t> data(64, 0x33);
    auto transaction = [&] {
        return c.write ? FesTransaction(pipe, FEX_CMD_fes_down, 8, 64, FES_TAG_FLASH, Dir::ToDevice,
                                        data.data(), 64)
                       : FesTransaction(pipe, FEX_CMD_fes_up, 8, 64, FES_TAG_FLASH, Dir::FromDevice,
                                        data.data(), 64);
    };
    EXPECT_EQ(transaction(), kHostOk) << "the first transaction is untouched";
    EXPECT_EQ(transaction(), c.host_result) << c.what;
    closer.join();
    EXPECT_EQ(device.Present(), c.present_after) << c.what;
    auto entries = device.Transcript();
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[2].fault, vd::sim::FaultKindName(c.kind)) << c.what;
    if (c.present_after && !held) {
        EXPECT_EQ(transaction(), kHostOk) << "the third transaction is untouched: " << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DeviceFault,
    ::testing::Values(
        FaultCase{FaultKind::FailTransfer, Phase::Auto, false, kHostTransferFailed, true, "failed data in"},
        FaultCase{FaultKind::FailTransfer, Phase::Auto, true, kHostTransferFailed, true, "failed data out"},
        FaultCase{FaultKind::FailTransfer, Phase::Command, false, kHostTransferFailed, true,
                  "failed command"},
        FaultCase{FaultKind::FailTransfer, Phase::Status, false, kHostTransferFailed, true, "failed status"},
        FaultCase{FaultKind::ShortTransfer, Phase::Auto, false, kHostTransferFailed, true, "short data in"},
        FaultCase{FaultKind::ShortTransfer, Phase::Auto, true, kHostTransferFailed, true, "short data out"},
        FaultCase{FaultKind::ShortTransfer, Phase::Status, true, kHostTransferFailed, true, "short status"},
        FaultCase{FaultKind::BadSignature, Phase::Auto, false, kHostBadStatus, true, "bad signature"},
        FaultCase{FaultKind::BadStatus, Phase::Auto, true, kHostBadStatus, true, "bad status byte"},
        FaultCase{FaultKind::Stall, Phase::Auto, false, kHostTransferFailed, true, "stall until closed"},
        FaultCase{FaultKind::Stall, Phase::Command, true, kHostTransferFailed, true, "stalled command"},
        FaultCase{FaultKind::Unplug, Phase::Auto, false, kHostTransferFailed, false, "unplug mid data in"},
        FaultCase{FaultKind::Unplug, Phase::Auto, true, kHostTransferFailed, false, "unplug mid data out"}));

TEST(DeviceFaults, RefusedOpensCountDown) {
    Device device(FesConfig());
    Fault fault;
    fault.kind = FaultKind::RefuseOpen;
    fault.count = 2;
    device.InjectFault(fault);
    EXPECT_EQ(device.Open(), 0u);
    EXPECT_EQ(device.Open(), 0u);
    EXPECT_NE(device.Open(), 0u);
    auto entries = device.Transcript();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].kind, vd::sim::EntryKind::OpenRefused);
    EXPECT_EQ(entries[0].fault, "refuse-open");
    EXPECT_EQ(entries[2].kind, vd::sim::EntryKind::Open);
}

TEST(DeviceFaults, ClearedFaultsDoNotFire) {
    Device device(FesConfig());
    device.InjectFault(Fault{FaultKind::BadStatus, 1, Phase::Auto, 1});
    device.ClearFaults();
    uint32_t conn = device.Open();
    uint8_t word[4];
    EXPECT_EQ(
        FesTransaction(PipeTo(device, conn), FEX_CMD_fes_query_storage, 0, 0, 0, Dir::FromDevice, word, 4),
        kHostOk);
}

TEST(Transcript, EntriesSurviveTheTextForm) {
    vd::sim::TranscriptEntry e;
    e.seq = 42;
    e.kind = vd::sim::EntryKind::Fes;
    e.connection = 3;
    e.mode = 2;
    e.command = FEX_CMD_fes_up;
    e.a = 0xFFFFFFFFu;
    e.b = 65536;
    e.c = 0x18000;
    e.data_length = 65536;
    e.status = 1;
    e.fault = "bad-status";
    EXPECT_EQ(vd::sim::ParseEntry(vd::sim::FormatEntry(e)), e);
    e.fault.clear();
    EXPECT_EQ(vd::sim::ParseEntry(vd::sim::FormatEntry(e)), e);
    EXPECT_FALSE(vd::sim::ParseEntry("7 nonsense 1 1 0 0 0 0 0 0 -"));
    EXPECT_FALSE(vd::sim::ParseEntry(""));
}

TEST(Transcript, RecordsEachTransactionWithItsWords) {
    Device device(FesConfig());
    uint32_t conn = device.Open();
    std::vector<uint8_t> data(1024, 1);
    ASSERT_EQ(FesTransaction(PipeTo(device, conn), FEX_CMD_fes_up, 100, 1024, 0x18000, Dir::FromDevice,
                             data.data(), 1024),
              kHostOk);
    device.Close(conn);
    auto entries = device.Transcript();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].kind, vd::sim::EntryKind::Fes);
    EXPECT_EQ(entries[1].command, FEX_CMD_fes_up);
    EXPECT_EQ(entries[1].a, 100u);
    EXPECT_EQ(entries[1].b, 1024u);
    EXPECT_EQ(entries[1].c, 0x18000u);
    EXPECT_EQ(entries[1].data_length, 1024u);
    EXPECT_EQ(entries[1].mode, VD_DEVICE_MODE_FES);
    EXPECT_EQ(entries[2].kind, vd::sim::EntryKind::Close);
}

}  // namespace
