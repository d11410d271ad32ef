// The FEL stage query against vardo-devsim through the real transport: FEL and FES answers, a bad
// status signature, a device that does not answer, a refused open; the device closed again on
// every path. Then the FEL-stage selector end to end on the same stack.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "binder_fixture.h"
#include "devsim_fixture.h"
#include "fel_stage.h"
#include "platform/module.h"

namespace vd::test {
namespace {

const FexTransportInterface* Transport() {
    void* module = vd_module_load("Tambour.dll");
    auto get = module ? reinterpret_cast<FexTransportGetInterfaceFn>(vd_module_symbol(module, "GetInterface"))
                      : nullptr;
    return get ? get(VD_TRANSPORT_INTERFACE_GUID) : nullptr;
}

// Opens and closes the device saw; they must pair up once a query has ended (the device sees a
// close a moment after the host made it).
void ExpectClosedAgain(const DevsimProcess& sim, int opens) {
    int open = 0, close = 0;
    for (int i = 0; i < 250; ++i) {
        open = close = 0;
        for (const auto& entry : sim.Transcript()) {
            open += entry.kind == sim::EntryKind::Open;
            close += entry.kind == sim::EntryKind::Close;
        }
        if (open == opens && close == open) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(open, opens);
    EXPECT_EQ(close, open) << "a query left the device open";
}

struct StageRun {
    int result = -1, stage = 0;
    uint32_t id = 0;
    std::string said;
};

StageRun Query(const FexTransportInterface* transport, const std::string& path) {
    StageRun run;
    ::testing::internal::CaptureStdout();
    run.result = binder::GetCurrentStage(transport, path.c_str(), &run.stage, &run.id);
    run.said = ::testing::internal::GetCapturedStdout();
    return run;
}

class StageDevsimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        transport_ = Transport();
        ASSERT_NE(transport_, nullptr) << vd_module_error();
    }
    const FexTransportInterface* transport_ = nullptr;
    DevsimProcess sim_;
};

TEST_F(StageDevsimTest, FelAndFesDevices) {
    std::string error;
    ASSERT_TRUE(sim_.Start({.names = {"dev0"}, .mode = "fel", .extra_args = {}}, &error)) << error;
    ASSERT_EQ(sim_.Control("set hardware-id 0x1680").rfind("ok", 0), 0u);
    StageRun fel = Query(transport_, sim_.DevicePath());
    EXPECT_EQ(fel.result, 0) << fel.said;
    EXPECT_EQ(fel.stage, binder::kStageFel);
    EXPECT_EQ(fel.id, 0x1680u);
    ExpectClosedAgain(sim_, 1);
    EXPECT_EQ(sim_.Stop(), 0);

    ASSERT_TRUE(sim_.Start({.names = {"dev0"}, .mode = "fes", .extra_args = {}}, &error)) << error;
    StageRun fes = Query(transport_, sim_.DevicePath());
    EXPECT_EQ(fes.result, 0) << fes.said;
    EXPECT_EQ(fes.stage, binder::kStageFes);
    ExpectClosedAgain(sim_, 1);
}

TEST_F(StageDevsimTest, FailuresCloseTheDevice) {
    std::string error;
    ASSERT_TRUE(sim_.Start({}, &error)) << error;
    ASSERT_EQ(sim_.Control("fault bad-signature").rfind("ok", 0), 0u);
    StageRun bad = Query(transport_, sim_.DevicePath());
    EXPECT_EQ(bad.result, -1);
    EXPECT_NE(bad.said.find("exec cmd err"), std::string::npos) << bad.said;
    ExpectClosedAgain(sim_, 1);

    ASSERT_EQ(sim_.Control("fault refuse-open").rfind("ok", 0), 0u);
    StageRun refused = Query(transport_, sim_.DevicePath());
    EXPECT_EQ(refused.result, -1);
    EXPECT_NE(refused.said.find("can not open raw dev"), std::string::npos) << refused.said;
    ExpectClosedAgain(sim_, 1);

    StageRun absent = Query(transport_, "sim:nobody");
    EXPECT_EQ(absent.result, -1);
}

TEST_F(StageDevsimTest, CancelEndsAQueryTheDeviceDoesNotAnswer) {
    std::string error;
    ASSERT_TRUE(sim_.Start({}, &error)) << error;
    ASSERT_EQ(sim_.Control("fault stall").rfind("ok", 0), 0u);
    binder::StageQueryCancel cancel;
    auto query = std::async(std::launch::async, [&] {
        int stage = 0;
        uint32_t id = 0;
        return binder::GetCurrentStage(transport_, sim_.DevicePath().c_str(), &stage, &id, &cancel);
    });
    EXPECT_EQ(query.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the device answered";
    cancel.Cancel();
    ASSERT_EQ(query.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(query.get(), -1);
    ExpectClosedAgain(sim_, 1);
}

// The selector on the real stack: multi mode, no adb serial listed, a FEL device and a mute one.
class StageSelectorDevsimTest : public BinderTest {
  protected:
    void SetUp() override {
        BinderTest::SetUp();
        transport_ = Transport();
        ASSERT_NE(transport_, nullptr);
        WriteIni("[base]\nmode=multi\ncls={0E57C50F-0CCC-4AD2-A895-93C5ED119860}\n");
    }
    void StartReal() {
        binder::BinderEnv env = ScriptedEnv(&script_, ini_path_);
        env.stage_query = binder::DefaultBinderEnv().stage_query;
        binder_ = std::make_unique<binder::CBinder>(env, binder::NotificationHooks{});
        binder_->AddHandler(&BroadcastRecorder::Handler);
        binder_->InitBinder(nullptr, ScriptedAdb::Instance().table(), transport_, nullptr);
    }
    const FexTransportInterface* transport_ = nullptr;
    DevsimProcess sim_;
};

TEST_F(StageSelectorDevsimTest, FelDeviceIsBroadcastWithItsHardwareId) {
    std::string error;
    ASSERT_TRUE(sim_.Start({}, &error)) << error;
    StartReal();
    Arrive(sim_.DevicePath(), VD_GUID_FEX_DEVICE_CLASS);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(1));
    Broadcast b = BroadcastRecorder::Instance().Seen()[0];
    EXPECT_EQ(b.event, USB_EVENT_PLUGIN_FEL);
    EXPECT_EQ(b.item.iHardwareID, 0x1719u);
    EXPECT_EQ(std::string(b.item.dbcc_name), sim_.DevicePath());
    Drain();
    ExpectClosedAgain(sim_, 1);
}

TEST_F(StageSelectorDevsimTest, MuteDeviceRaisesTheWarningAndIsClosed) {
    std::string error;
    ASSERT_TRUE(sim_.Start({}, &error)) << error;
    ASSERT_EQ(sim_.Control("fault stall").rfind("ok", 0), 0u);
    StartReal();
    Arrive(sim_.DevicePath(), VD_GUID_FEX_DEVICE_CLASS);
    Drain();
    EXPECT_TRUE(BroadcastRecorder::Instance().Seen().empty());
    {
        std::lock_guard lock(script_.mutex);
        EXPECT_EQ(script_.message_boxes.size(), 1u);
    }
    // The abandoned worker ends once its handle is closed.
    ExpectClosedAgain(sim_, 1);
}

}  // namespace
}  // namespace vd::test
