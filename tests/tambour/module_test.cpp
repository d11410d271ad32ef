// The Tambour module as other modules load it, against vardo-devsim in another process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "devsim_fixture.h"
#include "fes_host.h"
#include "vd/transport.h"

namespace {

using namespace vd::test;

// Loads the built shared object with dlopen and reaches it only through its GetInterface symbol,
// on top of the base fixture's running simulator. The table belongs to the module, so it can be
// used only between SetUp() and TearDown().
class TambourModule : public DevsimTest {
  protected:
    void SetUp() override {
        DevsimTest::SetUp();
        const char* dir = std::getenv("VD_PROGRAM_DIR");
        std::string path = std::string(dir ? dir : ".") + "/Tambour.so";
        // RTLD_NOW resolves all functions here, so a missing symbol fails the load instead of a
        // later call. RTLD_LOCAL keeps the module's symbols from serving libraries loaded
        // afterwards.
        module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        auto get = reinterpret_cast<FexTransportGetInterfaceFn>(dlsym(module_, "GetInterface"));
        ASSERT_NE(get, nullptr);
        // A null argument is accepted too; the first test checks that the interface GUID yields
        // the same table.
        table_ = get(nullptr);
        ASSERT_NE(table_, nullptr);
    }
    void TearDown() override {
        // module_ is null when the load failed, and dlclose must not be given that. After this
        // call table_ points into unloaded memory.
        if (module_) dlclose(module_);
        DevsimTest::TearDown();
    }
    void* module_ = nullptr;
    const FexTransportInterface* table_ = nullptr;
};

TEST_F(TambourModule, TableAnswersForAnyArgumentWithSlotTwoEmpty) {
    auto get = reinterpret_cast<FexTransportGetInterfaceFn>(dlsym(module_, "GetInterface"));
    EXPECT_EQ(get(VD_TRANSPORT_INTERFACE_GUID), table_);
    EXPECT_EQ(table_->reserved2, nullptr);
    for (auto slot : {(void*)table_->OpenFexDevice, (void*)table_->CloseFexDevice, (void*)table_->Fex_Send,
                      (void*)table_->Fex_Recv, (void*)table_->TransmitFexData, (void*)table_->SendFelRequest})
        EXPECT_NE(slot, nullptr);
}

// Goes through one session twice over: verify and write by the single-call SendFelRequest, then
// the read by hand as request, data and status. The simulator's transcript confirms what crossed
// the process border.
TEST_F(TambourModule, TalksToTheDeviceInAnotherProcess) {
    FexHandle handle = nullptr;
    ASSERT_EQ(table_->OpenFexDevice(&handle, devsim_.DevicePath().c_str()), VD_FEX_OK);
    uint8_t reply[32] = {};
    auto verify = Request(FEX_CMD_common_verify, 0, 0);
    ASSERT_EQ(table_->SendFelRequest(&handle, verify.data(), reply, 32), VD_FEX_OK);
    EXPECT_EQ(std::memcmp(reply, VD_DEVICE_STATUS_MAGIC, 8), 0);
    uint8_t data[4] = {1, 2, 3, 4};
    auto write = Request(FEX_CMD_fel_down, 0x1000, 4);
    ASSERT_EQ(table_->SendFelRequest(&handle, write.data(), data, 4), VD_FEX_OK);
    uint8_t back[4] = {};
    auto read = Request(FEX_CMD_fel_up, 0x1000, 4);
    // The three steps of a read done singly: 16 request bytes out, 4 data bytes in, then the
    // 13-byte status block. Leaving out the last would leave the status unread.
    ASSERT_EQ(table_->TransmitFexData(&handle, read.data(), 16, VD_FEX_TRANSMIT_TO_DEVICE), VD_FEX_OK);
    ASSERT_EQ(table_->TransmitFexData(&handle, back, 4, VD_FEX_TRANSMIT_FROM_DEVICE), VD_FEX_OK);
    uint8_t status[13];
    uint32_t count = 0;
    ASSERT_EQ(table_->Fex_Recv(&handle, status, 13, &count), VD_FEX_OK);
    EXPECT_EQ(count, 13u);
    EXPECT_EQ(std::memcmp(back, data, 4), 0);
    ASSERT_EQ(table_->CloseFexDevice(&handle), VD_FEX_OK);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(table_->CloseFexDevice(&handle), VD_FEX_ERR_HANDLE) << "closing twice";

    std::vector<vd::sim::TranscriptEntry> entries;
    // Polls up to 500 times with 10 ms between, about 5 s, for the five entries: open, verify,
    // write, read and close.
    for (int i = 0; i < 500 && entries.size() < 5; ++i) {  // the close reaches the device a moment later
        entries = devsim_.Transcript();
        if (entries.size() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(entries.size(), 5u);
    EXPECT_EQ(entries[0].kind, vd::sim::EntryKind::Open);
    EXPECT_EQ(entries[1].command, FEX_CMD_common_verify);
    EXPECT_EQ(entries[2].command, FEX_CMD_fel_down);
    EXPECT_EQ(entries[3].command, FEX_CMD_fel_up);
    EXPECT_EQ(entries[4].kind, vd::sim::EntryKind::Close);
}

// Holds a request with an injected stall and closes the handle from another thread. The pending
// call must come back with the closed error instead of hanging.
TEST_F(TambourModule, InjectedStallEndsWhenTheHandleCloses) {
    FexHandle handle = nullptr;
    ASSERT_EQ(table_->OpenFexDevice(&handle, devsim_.DevicePath().c_str()), VD_FEX_OK);
    ASSERT_EQ(devsim_.Control("fault stall"), "ok\n");
    auto pending = std::async(std::launch::async, [&] {
        uint8_t reply[32];
        auto verify = Request(FEX_CMD_common_verify, 0, 0);
        return table_->SendFelRequest(&handle, verify.data(), reply, 32);
    });
    // Still waiting after 100 ms shows that the stall really holds the request; a close before
    // that would prove little.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // Closing writes null through its argument, and the pending call was given the address of
    // handle. The copy names the same open handle without changing the variable under the other
    // thread.
    FexHandle copy = handle;
    ASSERT_EQ(table_->CloseFexDevice(&copy), VD_FEX_OK);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(pending.get(), VD_FEX_ERR_CLOSED);
}

}  // namespace
