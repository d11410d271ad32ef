// The run: gating of the run button, the re-attach wait, the result displays, and the run thread
// against scripted device tables with the probe test-case library.
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "fake_host_ui.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "probe_state.h"
#include "runner_texts.h"
#include "store_fixture.h"
#include "test_run.h"

namespace runnertest {
namespace {

using runner::RunRequest;
using runner::TestRun;

// The runner's real texts, from the language file installed beside the plug-in.
const runner::RunnerTexts& Texts() {
    static runner::RunnerTexts* texts = [] {
        setenv("LANGUAGE", "en", 1);
        auto* t = new runner::RunnerTexts;
        t->Load(std::string(getenv("VD_PROGRAM_DIR") ? getenv("VD_PROGRAM_DIR") : ".") +
                "/plugins/VardoFuncExecute");
        return t;
    }();
    return *texts;
}
std::string T(int id) {
    return Texts().Text(id);
}

TEST(RunnerTexts, FormatsOnlyWithExactlyTheExpectedConversions) {
    EXPECT_TRUE(Texts().Loaded());
    EXPECT_EQ(runner::FillOneText("device %s failed", "sim:a"), "device sim:a failed");
    EXPECT_EQ(runner::FillOneText("100%% of %s", "x"), "100% of x");
    EXPECT_EQ(runner::FillOneText("device %d failed", "sim:a"), "device %d failed sim:a");
    EXPECT_EQ(runner::FillOneText("%s and %s", "x"), "%s and %s x");
    EXPECT_EQ(runner::FillOneText("no conversion", "x"), "no conversion x");
    EXPECT_EQ(runner::FillOneText("trailing %", "x"), "trailing % x");
    EXPECT_TRUE(runner::HoldsOnlyTextConversions(T(runner::kTextStatusFailed), 1));
}

TEST(RunButton, FollowsTheDeviceStateAndTheStage) {
    FakeHostUi::Get().Reset();
    runner::HostTables host{FakeHostUi::Get().Table(), nullptr, nullptr, nullptr};
    TestRun run(host, Texts());
    bool run_on = true, stop_on = true;
    run.enable_run_button = [&](bool on) { run_on = on; };
    run.enable_stop_button = [&](bool on) { stop_on = on; };
    struct Case {
        const char* stage;
        int state;
        int answer;
    } cases[] = {{"FES", USB_EVENT_PLUGIN_FEL, 1},     {"FES", USB_EVENT_PLUGIN_FES, 1},
                 {"FES", USB_EVENT_PLUGIN, 0},         {"FEL", USB_EVENT_PLUGIN_FEL, 1},
                 {"FEL", USB_EVENT_PLUGIN_FES, 0},     {"Android", USB_EVENT_PLUGIN, 1},
                 {"Android", USB_EVENT_PLUGIN_FEL, 0}, {"FES", USB_EVENT_PLUGOUT, 0},
                 {"unknow", USB_EVENT_PLUGIN_FEL, -1}, {"unknow", USB_EVENT_PLUGIN, -1},
                 {"", USB_EVENT_PLUGIN_FES, 0},        {"fes", USB_EVENT_PLUGIN_FES, 0}};
    for (const Case& c : cases) {
        run.SetSelectedStage(c.stage, 0);
        stop_on = true;
        EXPECT_EQ(run.UpdateRunButton(c.state), c.answer) << c.stage << " / " << c.state;
        EXPECT_EQ(run_on, c.answer == 1) << c.stage << " / " << c.state;
        EXPECT_FALSE(stop_on) << "the stop button is disabled again";
    }
}

TEST(DeviceEvents, KeepTheCurrentDevice) {
    runner::HostTables host{FakeHostUi::Get().Table(), nullptr, nullptr, nullptr};
    TestRun run(host, Texts());
    DeviceItem item{};
    strcpy(item.dbcc_name, "sim:fel");
    strcpy(item.deviceid, "adb-serial");
    run.UsbEvent(USB_EVENT_PLUGIN_FEL, &item);
    EXPECT_EQ(run.CurrentDevice(), "sim:fel");
    run.UsbEvent(USB_EVENT_PLUGIN, &item);
    EXPECT_EQ(run.CurrentDevice(), "adb-serial");
    run.UsbEvent(USB_EVENT_PLUGOUT, &item);
    EXPECT_EQ(run.CurrentDevice(), "");
    EXPECT_EQ(run.DeviceState(), USB_EVENT_PLUGOUT);
    run.OnDeviceArrival("sim:arrived");
    EXPECT_EQ(run.CurrentDevice(), "sim:arrived") << "an arrival replaces the device even when no run waits";
}

// A clock whose sleeps pass at once; a hook runs at a chosen sleep.
struct FakeClock {
    static uint64_t Tick(void* user) { return static_cast<FakeClock*>(user)->now; }
    static void Sleep(uint32_t ms, void* user) {
        auto* clock = static_cast<FakeClock*>(user);
        clock->now += ms;
        if (++clock->sleeps == clock->hook_at && clock->hook) clock->hook();
    }
    uint64_t now = 0;
    int sleeps = 0;
    int hook_at = -1;
    std::function<void()> hook;
    VdClockOps ops{Tick, Sleep, this};
};

TEST(ReattachWait, CountsAnArrivalDuringTheLastStepAndTimesOutWithItsLine) {
    FakeHostUi::Get().Reset();
    runner::HostTables host{FakeHostUi::Get().Table(), nullptr, nullptr, nullptr};
    TestRun run(host, Texts());
    run.run_log = FakeHostUi::Get().Token("runlog");
    FakeClock clock;
    vd_clock_set(&clock.ops);

    clock.hook_at = TestRun::kReattachTimeoutMs / 100;  // the last sleep of the wait
    clock.hook = [&] { run.OnDeviceArrival("sim:back"); };
    run.ArmReattach();
    EXPECT_EQ(run.WaitDeviceReattach(), 0);
    EXPECT_EQ(FakeHostUi::Get().RunLog(), "");

    clock.sleeps = 0;
    clock.hook = nullptr;
    run.ArmReattach();
    EXPECT_EQ(run.WaitDeviceReattach(), -1);
    EXPECT_EQ(clock.sleeps, 150);
    EXPECT_EQ(FakeHostUi::Get().RunLog(), T(runner::kTextReattachTimeout) + "15000ms!\r\n\r\n");

    run.OnDeviceArrival("sim:late");  // not armed any more: nothing is waiting for it
    clock.sleeps = 0;
    run.ArmReattach();
    EXPECT_EQ(run.WaitDeviceReattach(), -1) << "an arrival before the wait was armed does not count";
    vd_clock_set(nullptr);
}

TEST(ResultDisplays, GoWhereTheTabNameSays) {
    FakeHostUi& ui = FakeHostUi::Get();
    ui.Reset();
    runner::HostTables host{ui.Table(), nullptr, nullptr, nullptr};
    TestRun run(host, Texts());
    run.run_log = ui.Token("runlog");

    EXPECT_EQ(run.ShowResult("0123456789", 10, nullptr), 0);
    EXPECT_EQ(run.ShowResult("x", 0, "default_hex_tab"), 0);
    EXPECT_EQ(run.ShowResult("x", -1, "default_hex_tab"), 0);
    EXPECT_TRUE(ui.Calls().empty());

    EXPECT_EQ(run.ShowResult("100%d done", 11, "default_text_tab"), 0);
    EXPECT_EQ(ui.RunLog(), "100%d done\r\n");

    EXPECT_EQ(run.ShowResult("\x01\x02\x03", 3, "default_hex_tab"), 0);
    auto calls = ui.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].target, "workspace:default_workspace/default_hex_tab");
    EXPECT_EQ(calls[1].data, std::string("\x01\x02\x03"));
    EXPECT_EQ(calls[1].append, 0);
}

TEST(ResultDisplays, AListRecordIsCopiedWithinTheLengthGiven) {
    FakeHostUi& ui = FakeHostUi::Get();
    ui.Reset();
    runner::HostTables host{ui.Table(), nullptr, nullptr, nullptr};
    TestRun run(host, Texts());
    // A library that hands a one-column header record of 8 + 1024 bytes, then a shorter row.
    std::vector<char> header(8 + 1024, 0);
    int32_t words[2] = {1, 1};
    memcpy(header.data(), words, 8);
    strcpy(header.data() + 8, "Name");
    EXPECT_EQ(run.ShowResult(header.data(), int32_t(header.size()), "default_list_tab"), 0);
    std::vector<char> row(8 + 1024, 0);
    words[1] = 0;
    memcpy(row.data(), words, 8);
    strcpy(row.data() + 8, "boot");
    EXPECT_EQ(run.ShowResult(row.data(), int32_t(row.size()), "default_list_tab"), 0);
    auto calls = ui.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target, "workspace:default_workspace/FuncExecute");
    EXPECT_EQ(calls[0].length, VD_LIST_TAB_RECORD_SIZE);
    EXPECT_EQ(calls[0].append, 0) << "a header record replaces the table";
    EXPECT_EQ(calls[1].append, 1) << "a data row is appended";
    EXPECT_EQ(calls[0].data.substr(8, 4), "Name");
    EXPECT_EQ(calls[0].data.find_first_not_of('\0', 8 + 1024), std::string::npos)
        << "beyond the given bytes: zeros";
}

// ---- The run thread against scripted device tables ----

struct Script {
    int enum_answer = 1;
    int enum_count = 1;
    int status_answer = 0;
    uint16_t mode = VD_DEVICE_MODE_FES;
    int fel2fes_answer = 0;
    std::atomic<int> fel2fes_calls{0};  // counted on the run thread, read by the test
    std::string fel2fes_image;
    bool arrive_during_switch = true;
    TestRun* run = nullptr;
    void Reset() {
        enum_answer = enum_count = 1;
        status_answer = fel2fes_answer = 0;
        mode = VD_DEVICE_MODE_FES;
        fel2fes_calls = 0;
        fel2fes_image.clear();
        arrive_during_switch = true;
        run = nullptr;
    }
};
Script g_script;  // the scripted device tables' behaviour, one test at a time

int EnumScripted(int, int, DeviceList* list) {
    list->count = g_script.enum_count;
    for (int i = 0; i < g_script.enum_count && i < 32; ++i) snprintf(list->names[i], 516, "sim:dev%d", i);
    return g_script.enum_answer <= 0 ? g_script.enum_answer : g_script.enum_count;
}
int StatusScripted(const char*, DeviceStatus* status) {
    memcpy(status->magic, "VDUSBFEX", 8);
    status->mode = g_script.mode;
    return g_script.status_answer;
}
int Fel2FesScripted(const char*, const ImageInterface*, const char* image) {
    ++g_script.fel2fes_calls;
    g_script.fel2fes_image = image ? image : "";
    if (g_script.arrive_during_switch && g_script.run) g_script.run->OnDeviceArrival("sim:dev0-fes");
    return g_script.fel2fes_answer;
}

class RunThreadTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        g_script.Reset();
        FakeHostUi::Get().Reset();
        devices_.EnumUsbInterfaces = EnumScripted;
        command_.GetDeviceStatus = StatusScripted;
        command_.Fel2Fes = Fel2FesScripted;
        run_ = std::make_unique<TestRun>(runner::HostTables{FakeHostUi::Get().Table(), &command_, &devices_,
                                                            reinterpret_cast<const ImageInterface*>(&image_)},
                                         Texts());
        run_->run_log = FakeHostUi::Get().Token("runlog");
        g_script.run = run_.get();
        DeviceItem item{};
        strcpy(item.dbcc_name, "sim:dev0");
        run_->UsbEvent(USB_EVENT_PLUGIN_FES, &item);
        std::filesystem::copy_file(ProbeModule("runner_probe_fes.so"), All() + "Probe.so");
        WriteFile(All() + "Probe.ini", "[start]\nname=start\nvalue=0\n");
        WriteFile(Outside("demo.img"), "image");
    }
    void TearDown() override {
        run_->ReleaseLastLibrary();
        run_.reset();
        StoreTest::TearDown();
    }
    RunRequest Request() {
        RunRequest request;
        request.case_name = "Probe";
        request.case_ini_path = All() + "Probe.ini";
        request.library_path = All() + "Probe.so";
        request.firmware_path = Outside("demo.img");
        request.property_values = {{"start", "0x40"}};
        request.platform = "ALL";
        request.global_ini_path = root_ + "/config/global.ini";
        return request;
    }
    // Runs a request to its end (10 s at most); answers the run log.
    std::string RunToEnd(RunRequest request) {
        EXPECT_TRUE(run_->Start(std::move(request)));
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (run_->Busy() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(run_->Busy()) << "the run ends";
        return FakeHostUi::Get().RunLog();
    }
    ProbeState* Probe() {
        void* module = vd_module_load((All() + "Probe.so").c_str());
        auto get = reinterpret_cast<ProbeGetStateFn>(vd_module_symbol(module, "ProbeGetState"));
        ProbeState* state = get ? get() : nullptr;
        probe_handles_.push_back(module);
        return state;
    }
    std::string Line(int id) { return T(id) + "\r\n"; }

    DeviceListInterface devices_{};
    DeviceCommandInterface command_{};
    int image_ = 0;
    std::unique_ptr<TestRun> run_;
    std::vector<void*> probe_handles_;
};

TEST_F(RunThreadTest, DeviceChecksEndTheRunWithTheirLine) {
    struct Case {
        int enum_answer, enum_count, status_answer;
        std::string line;
    } cases[] = {
        {-1, 0, 0, Line(runner::kTextEnumFailed)},
        {0, 0, 0, Line(runner::kTextEnumFailed)},
        {2, 2, 0, Line(runner::kTextManyDevices)},
        {1, 1, -1, runner::FillOneText(T(runner::kTextStatusFailed), "sim:dev0") + "\r\n"},
    };
    for (const Case& c : cases) {
        FakeHostUi::Get().Reset();
        g_script.enum_answer = c.enum_answer;
        g_script.enum_count = c.enum_count;
        g_script.status_answer = c.status_answer;
        EXPECT_EQ(RunToEnd(Request()), c.line);
    }
    EXPECT_EQ(Probe()->run_calls, 0) << "no library was run";
    EXPECT_EQ(g_script.fel2fes_calls, 0);
}

TEST_F(RunThreadTest, ADeviceInFesRunsTheLibraryAtOnceWithAFreshRunBlock) {
    std::string log = RunToEnd(Request());
    EXPECT_EQ(log, T(runner::kTextModePrefix) + "2\r\n" + Line(runner::kTextHandedOver));
    EXPECT_EQ(g_script.fel2fes_calls, 0);
    ProbeState* probe = Probe();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->init_calls, 1);
    EXPECT_TRUE(probe->init_had_four_tables);
    EXPECT_EQ(probe->init_fifth_table, nullptr);
    EXPECT_STREQ(probe->seen.case_name, "Probe");
    EXPECT_EQ(probe->seen.case_ini_path, All() + "Probe.ini");
    EXPECT_EQ(probe->seen.image_path, Outside("demo.img"));
    EXPECT_STREQ(probe->seen.device_name, "sim:dev0");
    EXPECT_EQ(probe->seen.read_size, 0);
    EXPECT_TRUE(probe->seen_start_address_null);
    EXPECT_EQ(probe->seen_rw_type, "flash");
    EXPECT_EQ(probe->seen_save_path, "");
    EXPECT_EQ(IniValue(All() + "Probe.ini", "start", "value"), "0x40") << "the property values are saved";
    EXPECT_EQ(IniValue(root_ + "/config/global.ini", "global", "PlatForm"), "ALL");

    RunToEnd(Request());
    EXPECT_EQ(probe->run_calls, 2);
    EXPECT_EQ(probe->seen.read_size, 0) << "what the first run left is not seen by the next";
    EXPECT_TRUE(probe->seen_start_address_null);
}

TEST_F(RunThreadTest, ADeviceInFelIsSwitchedAndAwaited) {
    g_script.mode = VD_DEVICE_MODE_FEL;
    std::string log = RunToEnd(Request());
    EXPECT_EQ(log, T(runner::kTextModePrefix) + "1\r\n" + Line(runner::kTextSwitching) +
                       Line(runner::kTextHandedOver));
    EXPECT_EQ(g_script.fel2fes_calls, 1);
    EXPECT_EQ(g_script.fel2fes_image, Outside("demo.img"));
    EXPECT_STREQ(Probe()->seen.device_name, "sim:dev0-fes") << "the device that came back";
}

TEST_F(RunThreadTest, SwitchFailuresEndTheRun) {
    g_script.mode = VD_DEVICE_MODE_FEL;
    std::string failed = T(runner::kTextSwitchFailedDevice) + "sim:dev0," + T(runner::kTextSwitchFailedImage);
    RunRequest missing = Request();
    missing.firmware_path = Outside("missing.img");
    EXPECT_EQ(RunToEnd(missing), T(runner::kTextModePrefix) + "1\r\n" + Line(runner::kTextSwitching) +
                                     failed + Outside("missing.img") + "\r\n");
    EXPECT_EQ(g_script.fel2fes_calls, 0) << "no switch without the firmware file";

    FakeHostUi::Get().Reset();
    g_script.fel2fes_answer = -1;
    EXPECT_EQ(RunToEnd(Request()), T(runner::kTextModePrefix) + "1\r\n" + Line(runner::kTextSwitching) +
                                       failed + Outside("demo.img") + "\r\n");
    EXPECT_EQ(g_script.fel2fes_calls, 1);
    EXPECT_EQ(Probe()->run_calls, 0);
}

TEST_F(RunThreadTest, ADeviceThatDoesNotComeBackEndsTheRunAfterTheWait) {
    g_script.mode = VD_DEVICE_MODE_FEL;
    g_script.arrive_during_switch = false;
    FakeClock clock;  // the 15 s pass at once
    vd_clock_set(&clock.ops);
    std::string log = RunToEnd(Request());
    vd_clock_set(nullptr);
    EXPECT_EQ(log, T(runner::kTextModePrefix) + "1\r\n" + Line(runner::kTextSwitching) +
                       T(runner::kTextReattachTimeout) + "15000ms!\r\n\r\n" + Line(runner::kTextNotBack));
    EXPECT_EQ(Probe()->run_calls, 0);
}

TEST_F(RunThreadTest, ALibraryWhoseInitRefusesIsNotRun) {
    ProbeState* probe = Probe();
    probe->init_answer = 1;
    std::string log = RunToEnd(Request());
    EXPECT_EQ(probe->init_calls, 1);
    EXPECT_EQ(probe->run_calls, 0);
    EXPECT_NE(log.find(Line(runner::kTextHandedOver)), std::string::npos) << "text 19 is still logged";
    probe->init_answer = 0;
}

TEST_F(RunThreadTest, AMissingLibraryShowsItsMessageAndTheRunEnds) {
    RunRequest request = Request();
    request.library_path = All() + "Missing.so";
    std::string log = RunToEnd(request);
    EXPECT_THAT(MessageTexts(), ::testing::ElementsAre(T(runner::kTextLoadFailed)));
    EXPECT_NE(log.find(Line(runner::kTextHandedOver)), std::string::npos);
}

TEST_F(RunThreadTest, ASecondRunIsRefusedWhileOneIsInProgress) {
    g_script.mode = VD_DEVICE_MODE_FEL;
    g_script.arrive_during_switch = false;  // the first run waits for the device
    ASSERT_TRUE(run_->Start(Request()));
    EXPECT_FALSE(run_->Start(Request()));
    auto switched = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_script.fel2fes_calls.load() == 0 && std::chrono::steady_clock::now() < switched)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    run_->OnDeviceArrival("sim:dev0");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (run_->Busy() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(run_->Busy());
}

}  // namespace
}  // namespace runnertest
