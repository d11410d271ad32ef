// The FEL session: connection rules, 64 KiB request splitting, failures, and the transport lock
// across a whole transfer.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "command_fixture.h"

namespace vd::command::test {
namespace {

using vd::sim::EntryKind;
using vd::sim::Fault;
using vd::sim::FaultKind;

using CommandFelSessionTest = CommandTest;

TEST_F(CommandFelSessionTest, ConnectOpensTheDeviceAndSendsOneVerifyRequest) {
    void* s = cmd->CreateSession(1);
    ASSERT_EQ(cmd->Connect(s, kDevicePath, 0), 0);
    auto t = transactions();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].command, FEX_CMD_common_verify);
    EXPECT_EQ(t[0].data_length, 32u);
    EXPECT_TRUE(log.contains("efex open whit info=sim:dev0"));

    int opens = transport->opens();
    EXPECT_EQ(cmd->Connect(s, kDevicePath, 0), -1) << "a second Connect is refused";
    EXPECT_EQ(transport->opens(), opens);
    EXPECT_TRUE(log.contains("m_hDevice is not NULL, must disconnect before connect!"));

    EXPECT_EQ(cmd->Disconnect(s), 0);
    EXPECT_EQ(transport->openHandles(), 0);
    EXPECT_EQ(cmd->Disconnect(s), 0);
    EXPECT_EQ(cmd->Connect(s, kDevicePath, 0), 0) << "a disconnected session connects again";
    cmd->DestroySession(s);
    EXPECT_EQ(transport->openHandles(), 0);
}

TEST_F(CommandFelSessionTest, ConnectFailuresLeaveNoHandle) {
    void* s = cmd->CreateSession(1);
    device->InjectFault(Fault{FaultKind::RefuseOpen, 1, vd::sim::Phase::Auto, 1});
    EXPECT_EQ(cmd->Connect(s, kDevicePath, 0), -1);
    EXPECT_TRUE(log.contains("fex open failed, device info=sim:dev0"));
    EXPECT_EQ(cmd->Connect(s, "sim:absent", 0), -1);
    std::string tooLong(1024, 'd');
    EXPECT_EQ(cmd->Connect(s, tooLong.c_str(), 0), -1) << "a path that does not fit is refused";
    EXPECT_EQ(cmd->Connect(s, nullptr, 0), -1);
    EXPECT_EQ(transport->openHandles(), 0);

    setTables(nullptr, nullptr);
    EXPECT_EQ(cmd->Connect(s, kDevicePath, 0), -1);
    EXPECT_TRUE(log.contains("efex command lib is NULL!"));
    cmd->DestroySession(s);
}

TEST_F(CommandFelSessionTest, OperationsOfADisconnectedSessionFailWithoutTouchingTheTransport) {
    void* s = cmd->CreateSession(1);
    uint8_t buffer[64] = {};
    EXPECT_EQ(cmd->Send(s, buffer, sizeof buffer, 0), -1);
    EXPECT_TRUE(log.contains("|m_hDevice is  NULL, must connect before send!"));
    EXPECT_EQ(cmd->Recv(s, buffer, sizeof buffer), -1);
    EXPECT_TRUE(log.contains("|m_hDevice is  NULL, must connect before recv!"));
    EXPECT_EQ(cmd->Read(s, 0x1000, sizeof buffer, buffer), -1);
    EXPECT_EQ(cmd->Write(s, 0x1000, sizeof buffer, buffer), -1);
    EXPECT_EQ(cmd->Run(s, 0x1000), -1);
    EXPECT_EQ(cmd->Read(s, 0x1000, 0, buffer), 0) << "length 0 sends nothing and answers 0";
    EXPECT_EQ(transport->opens(), 0);
    cmd->DestroySession(s);
}

TEST_F(CommandFelSessionTest, TransfersGoInRequestsOfAtMost64KiB) {
    struct Case {
        uint32_t length;
        std::vector<uint32_t> pieces;
    };
    void* s = connected(1);
    for (const Case& c : {Case{1, {1}}, Case{65536, {65536}}, Case{65537, {65536, 1}},
                          Case{200000, {65536, 65536, 65536, 3392}}}) {
        std::vector<uint8_t> data(c.length);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + c.length);
        device->ClearTranscript();
        ASSERT_EQ(cmd->Write(s, 0x40000000, c.length, data.data()), static_cast<int>(c.length));
        std::vector<uint8_t> back(c.length);
        ASSERT_EQ(cmd->Read(s, 0x40000000, c.length, back.data()), static_cast<int>(c.length));
        EXPECT_EQ(back, data);

        auto t = transactions();
        ASSERT_EQ(t.size(), 2 * c.pieces.size()) << c.length;
        uint32_t offset = 0;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(t[i].command, FEX_CMD_fel_down);
            EXPECT_EQ(t[c.pieces.size() + i].command, FEX_CMD_fel_up);
            for (const auto& e : {t[i], t[c.pieces.size() + i]}) {
                EXPECT_EQ(e.a, 0x40000000 + offset) << c.length << " piece " << i;
                EXPECT_EQ(e.b, c.pieces[i]);
                EXPECT_EQ(e.c, 0u);
            }
            offset += c.pieces[i];
        }
    }
    cmd->DestroySession(s);
}

TEST_F(CommandFelSessionTest, TheFirstFailedRequestEndsTheTransfer) {
    void* s = connected(1);
    std::vector<uint8_t> data(4 * 65536);
    device->InjectFault(Fault{FaultKind::FailTransfer, 2});
    EXPECT_EQ(cmd->Read(s, 0x2000, static_cast<uint32_t>(data.size()), data.data()), -1);
    EXPECT_EQ(transactions().size(), 2u);
    EXPECT_TRUE(log.contains("cmd_fel_up failed, addr=0x00002000, read size=262144"));

    device->ClearTranscript();
    device->InjectFault(Fault{FaultKind::BadStatus, 1});
    EXPECT_EQ(cmd->Write(s, 0x2000, 16, data.data()), -1);
    EXPECT_EQ(transactions().size(), 1u);
    cmd->DestroySession(s);
}

TEST_F(CommandFelSessionTest, LengthsAboveInt32MaxAndRangesPastTheAddressSpaceAreRefused) {
    void* s = connected(1);
    uint8_t byte = 0;
    EXPECT_EQ(cmd->Read(s, 0, 0x80000000u, &byte), -1);
    EXPECT_EQ(cmd->Write(s, 0, 0xFFFFFFFFu, &byte), -1);
    EXPECT_EQ(cmd->Send(s, &byte, 0x80000000u, 0), -1);
    EXPECT_EQ(cmd->Recv(s, &byte, 0x80000000u), -1);
    EXPECT_EQ(cmd->Read(s, 0xFFFFFFF0u, 32, &byte), -1) << "the range would wrap past 4 GiB";
    EXPECT_EQ(cmd->Read(s, 0x1000, 1, nullptr), -1);
    EXPECT_TRUE(transactions().empty());
    uint8_t last[16];
    EXPECT_EQ(cmd->Read(s, 0xFFFFFFF0u, 16, last), 16) << "the last bytes of the address space are fine";
    cmd->DestroySession(s);
}

TEST_F(CommandFelSessionTest, RunSendsTheRunRequest) {
    void* s = connected(1);
    EXPECT_EQ(cmd->Run(s, 0x2000), 0);
    auto t = transactions();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].command, FEX_CMD_fel_run);
    EXPECT_EQ(t[0].a, 0x2000u);
    device->InjectFault(Fault{FaultKind::BadStatus, 1});
    EXPECT_EQ(cmd->Run(s, 0x3000), -1);
    EXPECT_TRUE(log.contains("failed to Run code at addr=0x00003000"));
    cmd->DestroySession(s);
}

TEST_F(CommandFelSessionTest, RawSendAndRecvMoveOneTransferEach) {
    // A raw FEL verify made by hand: request, 32-byte reply, status block.
    void* s = connected(1);
    uint8_t request[16] = {0x01, 0x00};
    ASSERT_EQ(cmd->Send(s, request, sizeof request, 0), 0);
    DeviceStatus reply;
    ASSERT_EQ(cmd->Recv(s, &reply, sizeof reply), 0);
    EXPECT_EQ(std::memcmp(reply.magic, "VDUSBFEX", 8), 0);
    uint8_t status[13];
    ASSERT_EQ(cmd->Recv(s, status, sizeof status), 0);
    EXPECT_EQ(std::memcmp(status, "VDUS", 4), 0);
    cmd->DestroySession(s);
}

// Two threads read through two sessions: the transport lock keeps each whole FEL transfer together,
// so the device sees every request of one transfer before any of the other.
TEST_F(CommandFelSessionTest, ASecondThreadsTransferWaitsForTheWholeFirstTransfer) {
    void* first = connected(1);
    void* second = connected(1);
    constexpr uint32_t kLength = 64 * 65536;
    std::vector<uint8_t> a(kLength), b(kLength);
    std::atomic<int> ready{0};
    auto reader = [&](void* s, std::vector<uint8_t>& buffer) {
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        for (int round = 0; round < 4; ++round)
            EXPECT_EQ(cmd->Read(s, 0x10000, kLength, buffer.data()), int(kLength));
    };
    std::thread one(reader, first, std::ref(a));
    std::thread two(reader, second, std::ref(b));
    one.join();
    two.join();

    auto t = transactions();
    ASSERT_EQ(t.size(), 2u * 4u * 64u);
    // Runs of one connection must be whole transfers: 64 requests each, starting at the first address.
    size_t i = 0;
    while (i < t.size()) {
        size_t run = 0;
        while (i + run < t.size() && t[i + run].connection == t[i].connection) ++run;
        EXPECT_EQ(run % 64, 0u) << "a transfer was interleaved at request " << i;
        EXPECT_EQ(t[i].a, 0x10000u);
        i += run;
    }
    cmd->DestroySession(first);
    cmd->DestroySession(second);
}

TEST_F(CommandFelSessionTest, GetDeviceStatusAnswersTheVerifyReplyAndClosesTheDevice) {
    DeviceStatus status;
    std::memset(&status, 0xAB, sizeof status);
    ASSERT_EQ(cmd->GetDeviceStatus(kDevicePath, &status), 0);
    EXPECT_EQ(std::memcmp(status.magic, "VDUSBFEX", 8), 0);
    EXPECT_EQ(status.mode, VD_DEVICE_MODE_FEL);
    EXPECT_EQ(status.iHardwareID, device->Config().hardware_id);
    EXPECT_EQ(transactions().size(), 2u) << "Connect verifies once, the query once more";
    EXPECT_EQ(cmd->GetDeviceStatus(kDevicePath, nullptr), 0);
    EXPECT_EQ(transport->openHandles(), 0);

    device->ClearTranscript();
    device->InjectFault(Fault{FaultKind::FailTransfer, 2});
    EXPECT_EQ(cmd->GetDeviceStatus(kDevicePath, &status), -1);
    EXPECT_TRUE(log.contains("failed to get device connection info for device name =sim:dev0"));
    EXPECT_EQ(transport->openHandles(), 0);
}

TEST_F(CommandFelSessionTest, GetDeviceStatusHandsOutAReplyWithAWrongSignatureAndLogsIt) {
    DeviceStatus status;
    ASSERT_EQ(cmd->GetDeviceStatus(kDevicePath, &status), 0);
    EXPECT_FALSE(log.contains("does not carry the signature"));

    transport->setVerifyMagic("NOTAFEX!");
    ASSERT_EQ(cmd->GetDeviceStatus(kDevicePath, &status), 0) << "the reply is handed out unchecked";
    EXPECT_EQ(std::memcmp(status.magic, "NOTAFEX!", 8), 0);
    EXPECT_EQ(status.mode, VD_DEVICE_MODE_FEL);
    EXPECT_TRUE(log.contains("does not carry the signature"));
}

}  // namespace
}  // namespace vd::command::test
