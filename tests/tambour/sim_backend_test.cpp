// The transport against simulated devices served over sockets in this process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <thread>

#include "device_host.h"
#include "sim/server.h"
#include "transport_core.h"

namespace {

using namespace vd::test;
using vd::sim::Device;
using vd::sim::DeviceConfig;
using vd::sim::Fault;
using vd::sim::FaultKind;
using vd::sim::Phase;
using vd::tambour::Transport;

// The longest wait for a call that has to end by itself; running past it is reported as a failure.
constexpr auto kNoHang = std::chrono::seconds(5);

// Serves one simulated device "dev0" from this process and opens it through a transport that has
// just the simulator backend. The members are public because lambdas in the tests reach them
// through a SimTransport reference, which protected access would refuse even inside a derived
// test.
class SimTransport : public ::testing::Test {
  public:
    void SetUp() override {
        // An array, not a pointer to a literal, because mkdtemp writes the final name into it.
        char pattern[] = "/tmp/vd-tambour-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Has to be set before the first open, since a "sim:" path names a device but not the
        // folder its socket is in.
        setenv("VD_SIM_DIR", dir_.c_str(), 1);
        DeviceConfig config;
        config.name = "dev0";
        config.hardware_id = 0x1651;
        config.reenumerate_ms = 20;
        device_ = std::make_shared<Device>(config);
        server_ = std::make_unique<vd::sim::Server>(dir_);
        std::string error;
        ASSERT_TRUE(server_->AddDevice(device_, &error)) << error;
        ASSERT_TRUE(server_->Start(&error)) << error;
    }
    void TearDown() override {
        // Checked while the server still runs. A test that leaves a handle open fails here even if
        // its own checks passed.
        EXPECT_EQ(transport_.OpenCount(), 0u) << "a handle leaked";
        // The server goes before its folder, so that it is not still using sockets in there when
        // they are deleted.
        server_.reset();
        unsetenv("VD_SIM_DIR");
        std::filesystem::remove_all(dir_);
    }

    // Brings the device back on the bus in `mode`, its socket removed and made again.
    void Replug(uint16_t mode) {
        std::string socket = dir_ + "/dev0.sock";
        device_->Unplug(VD_SIM_NEVER);
        // The old socket must be seen to go before the device is plugged in again; otherwise the
        // second wait could be met by the old socket and a test would open a device that is on its
        // way out.
        ASSERT_TRUE(Eventually([&] { return !std::filesystem::exists(socket); }));
        device_->Plug(mode);
        ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(socket); }));
    }
    // A failed open is recorded but does not stop the test, so the caller may get a null handle;
    // the transport answers that with a handle error.
    FexHandle OpenDevice() {
        FexHandle handle = nullptr;
        EXPECT_EQ(transport_.Open(&handle, "sim:dev0"), VD_FEX_OK);
        EXPECT_NE(handle, nullptr);
        return handle;
    }
    int Verify(FexHandle* handle, uint8_t* reply) {
        auto request = Request(FEX_CMD_common_verify, 0, 0);
        return transport_.FelRequest(handle, request.data(), reply, 32);
    }
    // The size of out sets the length in the request as well as the buffer length, so the caller
    // sizes the vector first.
    int FelRead(FexHandle* handle, uint32_t address, std::vector<uint8_t>* out) {
        auto request = Request(FEX_CMD_fel_up, address, static_cast<uint32_t>(out->size()));
        return transport_.FelRequest(handle, request.data(), out->data(), static_cast<uint32_t>(out->size()));
    }
    // Takes the data by value because FelRequest has one writable buffer parameter for both
    // directions.
    int FelWrite(FexHandle* handle, uint32_t address, std::vector<uint8_t> data) {
        auto request = Request(FEX_CMD_fel_down, address, static_cast<uint32_t>(data.size()));
        return transport_.FelRequest(handle, request.data(), data.data(), static_cast<uint32_t>(data.size()));
    }
    // Adapts a handle to the send and receive functions that the shared host helpers expect. The
    // lambdas keep the pointer, not the handle, so the handle variable must outlive the pipe. Byte
    // counts are dropped, which loses nothing in the error code: a short transfer has its own.
    HostPipe Pipe(FexHandle* handle) {
        HostPipe pipe;
        pipe.send = [this, handle](const void* data, uint32_t length) {
            uint32_t count = 0;
            return transport_.Send(handle, data, length, &count);
        };
        pipe.recv = [this, handle](void* data, uint32_t length) {
            uint32_t count = 0;
            return transport_.Recv(handle, data, length, &count);
        };
        return pipe;
    }

    std::string dir_;
    std::shared_ptr<Device> device_;
    std::unique_ptr<vd::sim::Server> server_;
    Transport transport_{{vd::tambour::SimBackend()}};
};

TEST_F(SimTransport, OpensVerifiesAndCloses) {
    FexHandle handle = OpenDevice();
    uint8_t reply[32] = {};
    ASSERT_EQ(Verify(&handle, reply), VD_FEX_OK);
    EXPECT_EQ(std::memcmp(reply, VD_DEVICE_STATUS_MAGIC, 8), 0);
    // The reply has the magic in bytes 0 to 7, the little-endian hardware id at 8 and the mode at
    // 16; 0x1651 is the id set up by the fixture.
    EXPECT_EQ(vd_le32(reply + 8), 0x1651u);
    EXPECT_EQ(vd_le16(reply + 16), VD_DEVICE_MODE_FEL);
    EXPECT_EQ(transport_.Close(&handle), VD_FEX_OK);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(SimTransport, BadPathsAndRefusedOpensLeaveNoHandle) {
    // Used up by the first open, so the valid path has to stay first in the table. Further down,
    // it would succeed and the refusal would hit another row.
    device_->InjectFault(Fault{FaultKind::RefuseOpen, 1, Phase::Auto, 1});
    struct Case {
        const char* path;
        int expected;
    } cases[] = {
        {"sim:dev0", VD_FEX_ERR_NO_DEVICE},  // refused by the injected fault
        {nullptr, VD_FEX_ERR_ARGUMENT},        {"", VD_FEX_ERR_ARGUMENT},
        {"sim:", VD_FEX_ERR_NO_DEVICE},        {"sim:../dev0", VD_FEX_ERR_NO_DEVICE},
        {"sim:missing", VD_FEX_ERR_NO_DEVICE}, {"/dev/ttyS0", VD_FEX_ERR_NO_DEVICE},
    };
    for (const Case& c : cases) {
        // Starts as a value that is not null, so the null check below proves that a failed Open
        // clears the handle and did not just leave it alone.
        FexHandle handle = reinterpret_cast<FexHandle>(0x1234);
        EXPECT_EQ(transport_.Open(&handle, c.path), c.expected) << (c.path ? c.path : "NULL");
        EXPECT_EQ(handle, nullptr);
    }
    // 134 characters with the prefix. Such a path is refused as a bad argument, unlike a short
    // unknown name, which gives the no-device error.
    std::string long_path = "sim:" + std::string(130, 'a');
    FexHandle handle = nullptr;
    EXPECT_EQ(transport_.Open(&handle, long_path.c_str()), VD_FEX_ERR_ARGUMENT);
    EXPECT_EQ(transport_.Open(nullptr, "sim:dev0"), VD_FEX_ERR_ARGUMENT);
    FexHandle ok = OpenDevice();  // the fault refused one open only
    EXPECT_EQ(transport_.Close(&ok), VD_FEX_OK);
}

TEST_F(SimTransport, StaleAndMadeUpHandlesAreRefused) {
    FexHandle first = OpenDevice();
    // Close sets its own argument to null, so a copy is needed to keep the old value for the calls
    // below.
    FexHandle stale = first;
    ASSERT_EQ(transport_.Close(&first), VD_FEX_OK);
    FexHandle reused = OpenDevice();  // likely the same slot, a new generation
    uint8_t reply[32];
    EXPECT_EQ(Verify(&stale, reply), VD_FEX_ERR_HANDLE);
    EXPECT_EQ(transport_.Close(&stale), VD_FEX_ERR_HANDLE);
    // If handles were told apart by slot alone, the close through the stale value would have ended
    // this one.
    EXPECT_EQ(Verify(&reused, reply), VD_FEX_OK) << "the stale close did not close the new handle";
    FexHandle made_up[] = {reinterpret_cast<FexHandle>(0x10001), reinterpret_cast<FexHandle>(~uintptr_t{0}),
                           nullptr};
    for (FexHandle h : made_up) {
        // Starts at 7 so that the check for 0 shows Send resets the count even when it refuses the
        // handle.
        uint32_t count = 7;
        EXPECT_EQ(transport_.Send(&h, reply, 4, &count), VD_FEX_ERR_HANDLE);
        EXPECT_EQ(count, 0u);
    }
    // A null pointer to a handle is a bad argument, while a pointer to a null handle, as in the
    // loop above, is a bad handle.
    EXPECT_EQ(transport_.Recv(nullptr, reply, 4, nullptr), VD_FEX_ERR_ARGUMENT);
    EXPECT_EQ(transport_.Close(&reused), VD_FEX_OK);
}

// Four threads write and read back through their own handles on the same device. A reply that went
// to the wrong handle would show as a mismatch, and a deadlock as a timeout.
TEST_F(SimTransport, SeveralHandlesOnOneDeviceWorkFromSeveralThreads) {
    constexpr int kThreads = 4;
    FexHandle handles[kThreads];
    for (auto& h : handles) h = OpenDevice();
    std::vector<std::future<bool>> done;
    for (int t = 0; t < kThreads; ++t) {
        done.push_back(std::async(std::launch::async, [this, &handles, t] {
            bool ok = true;
            for (int round = 0; round < 20 && ok; ++round) {
                // The areas are 1 MiB apart and the writes 4 KiB long, so threads do not overlap
                // and a mismatch cannot come from a neighbour's write.
                uint32_t address = 0x40000000u + static_cast<uint32_t>(t) * 0x100000u;
                // 20 rounds stay below the step of 31, so no two threads share a fill value:
                // thread 0 uses 0 to 19, thread 1 uses 31 to 50, thread 3 uses 93 to 112.
                std::vector<uint8_t> data(4096, static_cast<uint8_t>(t * 31 + round));
                ok = FelWrite(&handles[t], address, data) == VD_FEX_OK;
                std::vector<uint8_t> back(4096);
                ok = ok && FelRead(&handles[t], address, &back) == VD_FEX_OK && back == data;
            }
            return ok;
        }));
    }
    for (auto& f : done) {
        ASSERT_EQ(f.wait_for(kNoHang), std::future_status::ready);
        EXPECT_TRUE(f.get());
    }
    for (auto& h : handles) EXPECT_EQ(transport_.Close(&h), VD_FEX_OK);
}

// Holds a read in two ways, by an injected stall and by a program that keeps the device busy, and
// closes the handle under it. Both must end with the closed error.
TEST_F(SimTransport, ClosingAHandleEndsItsPendingTransferAtOnce) {
    struct Case {
        const char* what;
        std::function<void(SimTransport&, FexHandle*)> hold;  // arranges for the next request to be held
    } cases[] = {
        {"stall fault",
         [](SimTransport& t, FexHandle*) {
             t.device_->InjectFault({FaultKind::Stall, 1, Phase::Auto, 1});
         }},
        {"test program that never ends",
         [](SimTransport& t, FexHandle* h) {
             // The program is loaded and started at 0x41000. The read at 0x40000 that follows is
             // then held for as long as it runs.
             auto program = Program(VD_SIM_PROGRAM_TEST, VD_SIM_NEVER, 0, 0, 0x40000, 0x41000);
             ASSERT_EQ(t.FelWrite(h, 0x41000, program), VD_FEX_OK);
             auto run = Request(FEX_CMD_fel_run, 0x41000, 0);
             ASSERT_EQ(t.transport_.FelRequest(h, run.data(), nullptr, 0), VD_FEX_OK);
         }},
    };
    for (const Case& c : cases) {
        FexHandle handle = OpenDevice();
        c.hold(*this, &handle);
        // The task uses handle by reference, so the loop must see it finish before this variable
        // goes out of scope at the end of the pass.
        auto pending = std::async(std::launch::async, [this, &handle] {
            std::vector<uint8_t> area(260);
            return FelRead(&handle, 0x40000, &area);
        });
        EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << c.what;
        // The pending read works with the address of handle, and Close nulls what it is given, so
        // the close goes through a copy.
        FexHandle copy = handle;
        EXPECT_EQ(transport_.Close(&copy), VD_FEX_OK) << c.what;
        ASSERT_EQ(pending.wait_for(kNoHang), std::future_status::ready) << c.what;
        EXPECT_EQ(pending.get(), VD_FEX_ERR_CLOSED) << c.what;
        Replug(VD_DEVICE_MODE_FEL);  // power-cycle away whatever still runs
    }
}

// One row of the fault table: what to inject, the phase it is tied to, which kind of transfer
// meets it and the code the call must end with.
struct TransportFault {
    FaultKind kind;
    Phase phase;
    bool fes_write;  // an FES flash write through Send/Recv, else a FEL read through SendFelRequest
    int expected;
    const char* what;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one from SimTransport.
class SimTransportFault : public SimTransport, public ::testing::WithParamInterface<TransportFault> {};

TEST_P(SimTransportFault, EndsTheCallWithItsErrorAndLeaksNothing) {
    const TransportFault& c = GetParam();
    // Done before the open, because a handle does not survive the device leaving the bus.
    if (c.fes_write) Replug(VD_DEVICE_MODE_FES);
    FexHandle handle = OpenDevice();
    device_->InjectFault({c.kind, 1, c.phase, 1});
    // Gives back the first error of the sequence. Sends do not wait for the device, so a failed
    // command may surface in the data send or the status receive instead of its own call.
    auto call = [&]() -> int {
        if (c.fes_write) {
            std::vector<uint8_t> data(65536, 0x5C);
            auto pipe = Pipe(&handle);
            // An FES write is a 20-byte command block, the data, then a 13-byte status block.
            auto block = CommandBlock(FEX_CMD_fes_down, 64, 65536, FES_TAG_FLASH | FES_TAG_FINISH);
            if (int rc = pipe.send(block.data(), 20)) return rc;
            if (int rc = pipe.send(data.data(), 65536)) return rc;
            uint8_t status[13];
            if (int rc = pipe.recv(status, 13)) return rc;
            // Send and Recv carry the status block as plain bytes, so this path has to judge it
            // itself: the signature in front and a zero in byte 12. FelRequest does that check on
            // its own.
            return std::memcmp(status, "VDUS", 4) == 0 && status[12] == 0 ? VD_FEX_OK : VD_FEX_ERR_STATUS;
        }
        std::vector<uint8_t> out(65536);
        return FelRead(&handle, 0x40000000, &out);
    };
    auto result = std::async(std::launch::async, call);
    // A stall does not end by itself. The test first sees that the call is held and then closes a
    // copy of the handle to release it.
    if (c.kind == FaultKind::Stall) {
        EXPECT_EQ(result.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        FexHandle copy = handle;
        transport_.Close(&copy);
    }
    ASSERT_EQ(result.wait_for(kNoHang), std::future_status::ready) << c.what;
    EXPECT_EQ(result.get(), c.expected) << c.what;
    // Transfers sent after a failed one never reach the device (it would take them for commands).
    for (const auto& e : device_->Transcript()) EXPECT_NE(e.kind, vd::sim::EntryKind::Garbage) << c.what;
    // After an unplug the old handle keeps failing with an I/O error, while a new open finds no
    // device at all. The two codes differ because the handle itself is still valid and can be
    // closed.
    if (c.kind == FaultKind::Unplug) {
        uint8_t reply[32];
        EXPECT_EQ(Verify(&handle, reply), VD_FEX_ERR_IO) << "the handle stays dead";
        FexHandle again = nullptr;
        EXPECT_EQ(transport_.Open(&again, "sim:dev0"), VD_FEX_ERR_NO_DEVICE);
    } else if (c.kind != FaultKind::Stall) {
        // The other faults hit one transfer only, so the same handle must carry a full request
        // afterwards. This also shows that no leftover bytes of the failed exchange are taken as
        // the new reply.
        uint8_t reply[32];
        EXPECT_EQ(Verify(&handle, reply), VD_FEX_OK) << "the handle works after " << c.what;
    }
    // In the stall cases the handle was already closed through the copy, and a second close would
    // be refused.
    if (c.kind != FaultKind::Stall) {
        EXPECT_EQ(transport_.Close(&handle), VD_FEX_OK);
    }
}

// The code follows from the kind of fault in whichever phase it strikes: failed transfers and
// unplugs give the I/O error, short ones the short error, a bad signature or status the status
// error, and a stall the closed error.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SimTransportFault,
    ::testing::Values(
        TransportFault{FaultKind::FailTransfer, Phase::Auto, false, VD_FEX_ERR_IO, "failed FEL data"},
        TransportFault{FaultKind::FailTransfer, Phase::Command, true, VD_FEX_ERR_IO, "failed FES command"},
        TransportFault{FaultKind::FailTransfer, Phase::Status, true, VD_FEX_ERR_IO, "failed FES status"},
        TransportFault{FaultKind::ShortTransfer, Phase::Auto, false, VD_FEX_ERR_SHORT, "short FEL read"},
        TransportFault{FaultKind::ShortTransfer, Phase::Auto, true, VD_FEX_ERR_SHORT, "short FES write"},
        TransportFault{FaultKind::BadSignature, Phase::Auto, false, VD_FEX_ERR_STATUS, "FEL bad signature"},
        TransportFault{FaultKind::BadStatus, Phase::Auto, true, VD_FEX_ERR_STATUS, "FES bad status"},
        TransportFault{FaultKind::Stall, Phase::Auto, false, VD_FEX_ERR_CLOSED, "FEL stall until closed"},
        TransportFault{FaultKind::Stall, Phase::Auto, true, VD_FEX_ERR_CLOSED, "FES stall until closed"},
        TransportFault{FaultKind::Unplug, Phase::Auto, false, VD_FEX_ERR_IO, "unplug mid FEL read"},
        TransportFault{FaultKind::Unplug, Phase::Auto, true, VD_FEX_ERR_IO, "unplug mid FES write"},
        // The status block after a read's data: never taken ahead of the host when it has a fault.
        TransportFault{FaultKind::FailTransfer, Phase::Status, false, VD_FEX_ERR_IO, "failed FEL status"},
        TransportFault{FaultKind::ShortTransfer, Phase::Status, false, VD_FEX_ERR_SHORT, "short FEL status"},
        TransportFault{FaultKind::Stall, Phase::Status, false, VD_FEX_ERR_CLOSED, "FEL status stall"},
        TransportFault{FaultKind::Unplug, Phase::Status, false, VD_FEX_ERR_IO, "unplug at FEL status"},
        TransportFault{FaultKind::BadStatus, Phase::Auto, false, VD_FEX_ERR_STATUS, "FEL read bad status"}));

// Writes 64 KiB to flash and reads it back through bare Send and Recv, with the framing done by
// the shared host helper. The transport has to pass commands, data and status through unchanged in
// both directions.
TEST_F(SimTransport, FesFlashThroughSendAndRecvRoundTrips) {
    Replug(VD_DEVICE_MODE_FES);
    FexHandle handle = OpenDevice();
    auto pipe = Pipe(&handle);
    std::vector<uint8_t> data(65536);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3);
    ASSERT_EQ(FesTransaction(pipe, FEX_CMD_fes_down, 2048, 65536, FES_TAG_FLASH | FES_TAG_FINISH,
                             Dir::ToDevice, data.data(), 65536),
              kHostOk);
    std::vector<uint8_t> back(65536);
    ASSERT_EQ(FesTransaction(pipe, FEX_CMD_fes_up, 2048, 65536, FES_TAG_FLASH | FES_TAG_FINISH,
                             Dir::FromDevice, back.data(), 65536),
              kHostOk);
    EXPECT_EQ(back, data);
    EXPECT_EQ(transport_.Close(&handle), VD_FEX_OK);
}

// Sends do not wait for the device: a transfer it stalled or cut short fails a later call, and
// what was sent between the two never reaches it.
TEST_F(SimTransport, AFailedSendFailsALaterCallAndNothingSentAfterItReachesTheDevice) {
    struct Case {
        FaultKind kind;
        Phase phase;
        int expected;
    } cases[] = {
        {FaultKind::FailTransfer, Phase::Command, VD_FEX_ERR_IO},
        {FaultKind::FailTransfer, Phase::Data, VD_FEX_ERR_IO},
        {FaultKind::ShortTransfer, Phase::Data, VD_FEX_ERR_SHORT},
    };
    // All three cases share this one device session and handle, so each later case also depends on
    // the recovery from the one before.
    Replug(VD_DEVICE_MODE_FES);
    FexHandle handle = OpenDevice();
    auto pipe = Pipe(&handle);
    constexpr uint32_t kPieces = 80;  // more sends than the transport leaves unanswered
    // The fault hits the 25th match of its phase, so 24 transactions go through first and many
    // more sends are tried after it.
    constexpr uint32_t kFailing = 25;
    std::vector<uint8_t> piece(4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << vd::sim::FaultKindName(c.kind) << " phase " << int(c.phase));
        std::vector<uint8_t> zeros(kPieces * piece.size(), 0);
        // Clears what the previous case wrote; its pieces hold the same values and would hide a
        // write that went missing.
        device_->WriteMemory(0x40000000, zeros.data(), zeros.size());
        // Starts the transcript afresh, so that the transaction count below covers this case
        // alone.
        device_->ClearTranscript();
        device_->InjectFault({c.kind, kFailing, c.phase, 1});
        // Command blocks and data of DRAM writes, no status read until the end.
        int rc = VD_FEX_OK;
        uint32_t sent = 0;
        // Stops at the first send that reports an error. The failure belongs to an earlier
        // transfer, so sent may be well past the failing piece by then.
        for (; sent < kPieces && rc == VD_FEX_OK; ++sent) {
            // Piece n is filled with n + 1, from 1 to 80. No piece is all zeros, so a written one
            // can be told from cleared memory.
            std::fill(piece.begin(), piece.end(), static_cast<uint8_t>(sent + 1));
            auto block =
                CommandBlock(FEX_CMD_fes_down, 0x40000000 + sent * 4096, 4096, FES_TAG_DRAM | FES_TAG_FINISH);
            rc = pipe.send(block.data(), 20);
            if (rc == VD_FEX_OK) rc = pipe.send(piece.data(), 4096);
        }
        // Reached with no error only if no send reported one. This then gives OK or the status
        // error, which no case expects, so the failure has to come out of a send.
        if (rc == VD_FEX_OK) rc = ReadStatus(pipe) == kHostOk ? VD_FEX_OK : VD_FEX_ERR_STATUS;
        EXPECT_EQ(rc, c.expected);
        size_t transactions = 0;
        for (const auto& e : device_->Transcript()) {
            EXPECT_NE(e.kind, vd::sim::EntryKind::Garbage);
            transactions += e.kind == vd::sim::EntryKind::Fes;
        }
        // 24 good transactions and the failing one make 25. A higher count would mean that the
        // device acted on something sent after the failure.
        EXPECT_EQ(transactions, kFailing) << "the device saw transactions sent after the failed one";
        std::vector<uint8_t> memory(kPieces * piece.size());
        device_->ReadMemory(0x40000000, memory.data(), memory.size());
        for (uint32_t p = 0; p < kPieces; ++p) {
            // With the 25th failing, pieces 0 to 23 must hold 1 to 24 and pieces 25 to 79 must
            // still be zero. Piece 24 is the one left out.
            uint8_t expected = p + 1 < kFailing ? static_cast<uint8_t>(p + 1) : 0;
            if (p + 1 == kFailing) continue;  // the failed piece itself: partly written at most
            EXPECT_EQ(memory[p * 4096], expected) << "piece " << p;
        }
        // The handle goes on: the next transaction works.
        uint8_t storage[4];
        // A query also reads data and status, so it would stumble over anything still waiting from
        // the broken sequence.
        EXPECT_EQ(FesTransaction(pipe, FEX_CMD_fes_query_storage, 0, 0, 0, Dir::FromDevice, storage, 4),
                  kHostOk);
    }
    EXPECT_EQ(transport_.Close(&handle), VD_FEX_OK);
}

// A receive that ends a data phase may bring the status block with it; the receives after it get
// what the device would have given them.
TEST_F(SimTransport, AStatusBlockTakenAheadIsWhatTheDeviceWouldHaveGiven) {
    FexHandle handle = OpenDevice();
    auto pipe = Pipe(&handle);
    // Sends the request and takes the 32 data bytes but leaves the status block unread, which is
    // the state the steps below start from.
    auto verify = [&] {
        auto request = Request(FEX_CMD_common_verify, 0, 0);
        uint8_t reply[32];
        ASSERT_EQ(pipe.send(request.data(), 16), VD_FEX_OK);
        ASSERT_EQ(pipe.recv(reply, 32), VD_FEX_OK);
    };
    uint8_t status[32];
    uint32_t count = 0;
    verify();  // the status block in pieces, then nothing left
    // 5 and then 8 bytes make up the 13 of the block. A block held by the transport must allow
    // being read in pieces and keep its place between calls.
    ASSERT_EQ(transport_.Recv(&handle, status, 5, &count), VD_FEX_OK);
    EXPECT_EQ(std::memcmp(status, "VDUS", 4), 0);
    ASSERT_EQ(transport_.Recv(&handle, status + 5, 8, &count), VD_FEX_OK);
    EXPECT_EQ(status[12], 0);
    // With the block used up, a further receive has to fail; the held copy must not be given out
    // twice.
    EXPECT_EQ(transport_.Recv(&handle, status, 13, &count), VD_FEX_ERR_IO) << "the device has nothing more";

    verify();  // asked for more than the block: short, with the 13 bytes
    EXPECT_EQ(transport_.Recv(&handle, status, 32, &count), VD_FEX_ERR_SHORT);
    EXPECT_EQ(count, 13u);

    verify();  // a new request drops the unread block, as the device does
    std::vector<uint8_t> data(64, 0xA5);
    // The status of the verify before is still unread here. If it were kept, the write would take
    // it for its own, and the replies after it would be off by one block.
    ASSERT_EQ(FelWrite(&handle, 0x40000, data), VD_FEX_OK);
    std::vector<uint8_t> back(64);
    ASSERT_EQ(FelRead(&handle, 0x40000, &back), VD_FEX_OK);
    EXPECT_EQ(back, data);

    device_->InjectFault({FaultKind::BadStatus, 1, Phase::Auto, 1});  // carried ahead as it is
    uint8_t reply[32];
    // The bad status must reach the request it belongs to. The second verify then passes, since
    // the fault was for one time and nothing of it may be left behind.
    EXPECT_EQ(Verify(&handle, reply), VD_FEX_ERR_STATUS);
    EXPECT_EQ(Verify(&handle, reply), VD_FEX_OK);
    EXPECT_EQ(transport_.Close(&handle), VD_FEX_OK);
}

// Asks for 64 bytes where the verify reply has 32. The count must be 32 and not 45, so the 13-byte
// status block is not joined to the data.
TEST_F(SimTransport, AShortReceiveFailsAndReportsWhatCame) {
    FexHandle handle = OpenDevice();
    auto request = Request(FEX_CMD_common_verify, 0, 0);
    uint32_t count = 0;
    ASSERT_EQ(transport_.Send(&handle, request.data(), 16, &count), VD_FEX_OK);
    EXPECT_EQ(count, 16u);
    uint8_t reply[64];
    EXPECT_EQ(transport_.Recv(&handle, reply, 64, &count), VD_FEX_ERR_SHORT);
    EXPECT_EQ(count, 32u);
    EXPECT_EQ(transport_.Close(&handle), VD_FEX_OK);
}

// Starts a program that makes the device leave the bus and come back in the other mode. The old
// handle must fail for good, and the same path must lead to the returned device.
TEST_F(SimTransport, ReenumerationKillsOldHandlesAndTheDeviceReturnsAsFes) {
    FexHandle handle = OpenDevice();
    auto uboot = Program(VD_SIM_PROGRAM_UBOOT, 30, 0, 0, 0, 0x4A000000, 4096);
    ASSERT_EQ(FelWrite(&handle, 0x4A000000, uboot), VD_FEX_OK);
    auto run = Request(FEX_CMD_fel_run, 0x4A000000, 0);
    // The run request itself succeeds, since its status arrives before the device goes. The loss
    // first shows in the next request.
    ASSERT_EQ(transport_.FelRequest(&handle, run.data(), nullptr, 0), VD_FEX_OK);
    uint8_t reply[32];
    EXPECT_EQ(Verify(&handle, reply), VD_FEX_ERR_IO);
    // A dead handle still has to be closed; otherwise it would stay in the open count that
    // TearDown() checks.
    EXPECT_EQ(transport_.Close(&handle), VD_FEX_OK);
    FexHandle fes = nullptr;
    // Opens fail while the device is away, so the open is tried again until it works, and a failed
    // try leaves nothing to close.
    ASSERT_TRUE(Eventually([&] { return transport_.Open(&fes, "sim:dev0") == VD_FEX_OK; }));
    ASSERT_EQ(Verify(&fes, reply), VD_FEX_OK);
    EXPECT_EQ(vd_le16(reply + 16), VD_DEVICE_MODE_FES);
    EXPECT_EQ(transport_.Close(&fes), VD_FEX_OK);
}

TEST_F(SimTransport, FelRequestsCheckTheirArguments) {
    FexHandle handle = OpenDevice();
    // One byte more than the 65536 that other tests here transfer in a single request, so it sits
    // just past the limit.
    std::vector<uint8_t> big(65537);
    auto request = Request(FEX_CMD_fel_up, 0, 65537);
    EXPECT_EQ(transport_.FelRequest(&handle, request.data(), big.data(), 65537), VD_FEX_ERR_ARGUMENT);
    EXPECT_EQ(transport_.FelRequest(&handle, nullptr, big.data(), 4), VD_FEX_ERR_ARGUMENT);
    EXPECT_EQ(transport_.FelRequest(&handle, request.data(), nullptr, 4), VD_FEX_ERR_ARGUMENT);
    EXPECT_EQ(transport_.Send(&handle, nullptr, 4, nullptr), VD_FEX_ERR_ARGUMENT);
    uint8_t reply[32];
    // Had one of the refused calls sent its request, the device would be partway through an
    // exchange and this verify would get the wrong answer.
    EXPECT_EQ(Verify(&handle, reply), VD_FEX_OK) << "nothing reached the device";
    EXPECT_EQ(transport_.Close(&handle), VD_FEX_OK);
}

}  // namespace
