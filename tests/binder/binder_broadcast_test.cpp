// The handler registry and broadcast, the start from bind.ini, the filter of device-change
// messages and the binder's stop.
#include <atomic>
#include <future>

#include "binder_fixture.h"

namespace vd::test {
namespace {

// Handlers that record their call order in one shared trace and answer a scripted value.
std::vector<int>* trace = nullptr;
// Handlers are plain functions without state of their own, so their answers and the trace live at
// file scope. Each number N gives a separate function that reads answers[N].
int answers[3] = {0, 0, 0};
const FexTransportInterface* seen_transport = nullptr;
template <int N>
int Numbered(const FexTransportInterface* transport, int, DeviceItem*) {
    // A test has to point trace at a live vector before its first broadcast.
    trace->push_back(N);
    seen_transport = transport;
    return answers[N];
}

struct BroadcastCase {
    const char* what;
    // Indexed by handler, so there must be three; expected_calls is shorter when one of them ends
    // the broadcast.
    std::vector<int> answers;
    std::vector<int> expected_calls;
};

class NotifyEventTest : public BinderTest, public ::testing::WithParamInterface<BroadcastCase> {};

// The handlers are added before InitBinder and still receive the transport passed to it.
// NotifyEvent answers 0 in each case, so a handler's answer ends the round but is not passed on to
// the caller.
TEST_P(NotifyEventTest, CallsHandlersInOrderUntilOneAnswersNonZero) {
    const BroadcastCase& c = GetParam();
    std::vector<int> calls;
    trace = &calls;
    for (int i = 0; i < 3; ++i) answers[i] = c.answers[i];
    binder::CBinder binder(ScriptedEnv(&script_, ini_path_), binder::NotificationHooks{});
    binder.AddHandler(&Numbered<0>);
    binder.AddHandler(&Numbered<1>);
    binder.AddHandler(&Numbered<2>);
    binder.InitBinder(nullptr, nullptr, &transport_, nullptr);
    DeviceItem item{};
    EXPECT_EQ(binder.NotifyEvent(USB_EVENT_PLUGIN_FEL, &item), 0);
    EXPECT_EQ(calls, c.expected_calls) << c.what;
    EXPECT_EQ(seen_transport, &transport_);
}

// The -1 case shows that a negative answer stops the round just as a positive one does.
INSTANTIATE_TEST_SUITE_P(StopRule, NotifyEventTest,
                         ::testing::Values(BroadcastCase{"all answer 0", {0, 0, 0}, {0, 1, 2}},
                                           BroadcastCase{"the first answers 1", {1, 0, 0}, {0}},
                                           BroadcastCase{"the second answers -1", {0, -1, 0}, {0, 1}}));

TEST_F(BinderTest, BroadcastEdgeCases) {
    std::vector<int> calls;
    trace = &calls;
    // The answers outlive a test, so values left by the parameterized cases are reset. A leftover
    // 1 would end the round after the first handler.
    answers[0] = answers[1] = 0;
    binder::CBinder binder(ScriptedEnv(&script_, ini_path_), binder::NotificationHooks{});
    DeviceItem item{};
    EXPECT_EQ(binder.NotifyEvent(USB_EVENT_PLUGIN, &item), 0) << "no handler yet";
    binder.AddHandler(&Numbered<0>);  // before InitBinder, as the main program does
    binder.AddHandler(&Numbered<1>);
    binder.AddHandler(&Numbered<0>);
    // This runs before the event that has an item, while the trace is still empty, so a handler
    // called by mistake would show up.
    EXPECT_EQ(binder.NotifyEvent(USB_EVENT_FULL, nullptr), 0);
    EXPECT_TRUE(calls.empty()) << "an event without an item reaches no handler";
    binder.NotifyEvent(USB_EVENT_PLUGOUT, &item);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 0})) << "a handler added twice is called twice";
}

struct ModeCase {
    // An empty text means that no file is written at all, which tests the defaults.
    const char* ini;
    int mode;
    int max;
};

class BindIniTest : public BinderTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(BindIniTest, ReadsModeAndMax) {
    if (*GetParam().ini) WriteIni(GetParam().ini);
    binder::CBinder& binder = Start();
    EXPECT_EQ(binder.config().mode, GetParam().mode) << GetParam().ini;
    EXPECT_EQ(binder.config().max, GetParam().max) << GetParam().ini;
}

// The mode is read without regard to case, and an unknown one such as "fancy" becomes simple while
// its max=2 still counts. A missing max gives 1, but a written 0 stays 0.
INSTANTIATE_TEST_SUITE_P(Modes, BindIniTest,
                         ::testing::Values(ModeCase{"", binder::kModeSimple, 1},
                                           ModeCase{"[base]\nmode=COMBINE\nmax=4\n", binder::kModeCombine, 4},
                                           ModeCase{"[base]\nmode=Multi\n", binder::kModeMulti, 1},
                                           ModeCase{"[base]\nmode=simple\nmax=0\n", binder::kModeSimple, 0},
                                           ModeCase{"[base]\nmode=fancy\nmax=2\n", binder::kModeSimple, 2}));

// Without a cls entry the binder has to register the ADB class and still write its log line, with
// nothing after the equals sign.
TEST_F(BinderTest, DefaultClassWhenClsIsAbsent) {
    WriteIni("[base]\nmode=simple\n");
    binder::CBinder& binder = Start();
    EXPECT_EQ(binder.cls_guid(), VD_GUID_ADB_INTERFACE_CLASS);
    ASSERT_EQ(registered_.size(), 1u);
    EXPECT_EQ(registered_[0], VD_GUID_ADB_INTERFACE_CLASS);
    EXPECT_TRUE(LogRecorder::Instance().Contains("register device message for class guid="));
    // rfind with position 0 matches at the start of the line alone, so this picks the lines with
    // that prefix and checks their text and origin.
    for (const LogLine& line : LogRecorder::Instance().Lines())
        if (line.text.rfind("register device message for class guid=", 0) == 0) {
            EXPECT_EQ(line.text, "register device message for class guid=") << "the class text is empty";
            EXPECT_EQ(line.file, "Binder");
            EXPECT_EQ(line.function, "CBinder::RegisterDeviceMessage");
        }
}

TEST_F(BinderTest, MultiModeRegistersBothClasses) {
    WriteIni(
        "[base]\nmode=multi\ncls={0E57C50F-0CCC-4AD2-A895-93C5ED119860}\n"
        "cls1={F72FE0D4-CBCB-407D-8814-9ED673D0DD6B}\n");
    Start();
    EXPECT_EQ(registered_, (std::vector<VdGuid>{VD_GUID_ADB_INTERFACE_CLASS, VD_GUID_FEX_DEVICE_CLASS}))
        << "cls1 first, then cls";
    // A second start on the same binder must leave the registrations alone: the count stays at 2,
    // and one UninitBinder removes both.
    binder_->InitBinder(window(), nullptr, &transport_, nullptr);
    EXPECT_TRUE(LogRecorder::Instance().Contains("device message already register, do not redo."));
    EXPECT_EQ(registered_.size(), 2u);
    binder_->UninitBinder();
    EXPECT_EQ(unregistered_, 2);
}

TEST_F(BinderTest, InstalledBindIniSendsFexAndAdbChangesToTheWindow) {
    // The binder reads bind.ini from the program directory, where the build puts it.
    const char* program_dir = getenv("VD_PROGRAM_DIR");
    // The test depends on VD_PROGRAM_DIR. It has to stop here when the variable is missing,
    // because the next line builds a string from the pointer.
    ASSERT_NE(program_dir, nullptr);
    // copy_file fails if the target exists, so no test ini may be written before this.
    std::filesystem::copy_file(std::string(program_dir) + "/bind.ini", ini_path_);
    binder::CBinder& binder = Start();
    EXPECT_EQ(binder.config().mode, binder::kModeMulti);
    EXPECT_EQ(registered_, (std::vector<VdGuid>{VD_GUID_ADB_INTERFACE_CLASS, VD_GUID_FEX_DEVICE_CLASS}));
}

TEST_F(BinderTest, FailedRegistrationIsLogged) {
    binder::CBinder binder(ScriptedEnv(&script_, ini_path_), binder::NotificationHooks{});
    // With every argument null the registration fails. The binder logs that and remains usable for
    // broadcasts.
    binder.InitBinder(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(LogRecorder::Instance().Contains("register device message filter failed!"));
    DeviceItem item{};
    // This binder is built by hand, so the recorder has to be added as a handler here.
    binder.AddHandler(&BroadcastRecorder::Handler);
    binder.NotifyEvent(USB_EVENT_PLUGIN, &item);
    EXPECT_EQ(BroadcastRecorder::Instance().Seen().size(), 1u) << "broadcasts still work";
}

// Messages the device-change path must not take: none of them may reach the selector, which in
// simple mode without adb would bind and broadcast at once.
struct FilterCase {
    const char* what;
    uint32_t message;
    uintptr_t code;
    // When set, the message carries 0 in place of the record's address.
    bool null_record;
    uint32_t devicetype;
    uint32_t size;
    const VdGuid* cls;
};

class MessageFilterTest : public BinderTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(MessageFilterTest, StartsNoBroadcast) {
    const FilterCase& c = GetParam();
    // The record starts out as one the binder would take; the case then overwrites its type and
    // size.
    Start(nullptr);
    DEV_BROADCAST_DEVICEINTERFACE record = Record(*c.cls, "dev");
    record.dbcc_devicetype = c.devicetype;
    record.dbcc_size = c.size;
    binder_->HandleDeviceMessage(nullptr, c.message, c.code,
                                 c.null_record ? 0 : reinterpret_cast<intptr_t>(&record));
    // Broadcasts run on threads of their own, so the test drains them before it looks for an empty
    // record. Checking at once could miss a late one.
    Drain();
    EXPECT_TRUE(BroadcastRecorder::Instance().Seen().empty()) << c.what;
    // The log is checked too, since the selector could have been reached without producing a
    // broadcast.
    EXPECT_FALSE(LogRecorder::Instance().Contains("can not find changed usb port")) << c.what;
}

constexpr uint32_t kFull = sizeof(DEV_BROADCAST_DEVICEINTERFACE);
// Each case differs from an acceptable message in one value, so a failure names the check that let
// it through. The short record has 20 bytes: the three leading fields take 12 and the class 16, so
// it ends before byte 28, in the middle of the class.
INSTANTIATE_TEST_SUITE_P(
    Filter, MessageFilterTest,
    ::testing::Values(FilterCase{"another message", 0x0218, DBT_DEVICEARRIVAL, false, 5, kFull,
                                 &VD_GUID_ADB_INTERFACE_CLASS},
                      FilterCase{"no record", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, true, 5, kFull,
                                 &VD_GUID_ADB_INTERFACE_CLASS},
                      FilterCase{"another change code", WM_DEVICECHANGE, 0x8001, false, 5, kFull,
                                 &VD_GUID_ADB_INTERFACE_CLASS},
                      FilterCase{"a volume broadcast", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, false, 2, kFull,
                                 &VD_GUID_ADB_INTERFACE_CLASS},
                      FilterCase{"a record too short for its class", WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                                 false, 5, 20, &VD_GUID_ADB_INTERFACE_CLASS},
                      FilterCase{"another class", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, false, 5, kFull,
                                 &VD_GUID_COMPORT_CLASS}));

// Simple mode leaves the second class unset. A message with a null class would equal that empty
// value if the binder compared without checking that a second class is configured.
TEST_F(BinderTest, NullClassDoesNotMatchAnUnsetSecondClass) {
    Start(nullptr);
    Arrive("dev", VdGuid{});
    Drain();
    EXPECT_TRUE(BroadcastRecorder::Instance().Seen().empty());
}

TEST_F(BinderTest, TakenMessageBroadcastsItsNameOnAThreadOfItsOwn) {
    std::atomic<int> host_calls{0};
    // The host callback is a lambda without captures, so it reaches the local counter through a
    // static pointer.
    static std::atomic<int>* host = nullptr;
    host = &host_calls;
    Start(nullptr, [](void* window, int event, DeviceItem* item, intptr_t reserved) {
        EXPECT_EQ(window, BinderTest::window());
        EXPECT_EQ(event, USB_EVENT_PLUGIN);
        EXPECT_STREQ(item->dbcc_name, "/sys/bus/usb/devices/1-2:1.1");
        EXPECT_EQ(reserved, 0);
        ++*host;
        return 0;
    });
    Arrive("/sys/bus/usb/devices/1-2:1.1");
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(1));
    // The recorder is a handler and the host callback runs after the handlers, so WaitFor(1) alone
    // does not prove that the callback has finished. The count is read after draining.
    Drain();
    auto seen = BroadcastRecorder::Instance().Seen();
    EXPECT_EQ(seen[0].event, USB_EVENT_PLUGIN);
    EXPECT_STREQ(seen[0].item.dbcc_name, "/sys/bus/usb/devices/1-2:1.1");
    EXPECT_EQ(host_calls.load(), 1) << "the host callback comes after the handlers";
}

TEST_F(BinderTest, LongNamesAreCutToTheField) {
    Start(nullptr);
    // The name sits at the end of the record and may run past the declared structure, so the
    // buffer gets 2000 extra bytes and dbcc_size covers them all.
    std::vector<char> storage(sizeof(DEV_BROADCAST_DEVICEINTERFACE) + 2000, 'x');
    auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE*>(storage.data());
    record->dbcc_size = (uint32_t)storage.size();
    record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    record->dbcc_reserved = 0;
    record->dbcc_classguid = VD_GUID_ADB_INTERFACE_CLASS;
    // The terminator goes into the very last byte, which makes the name as long as the buffer
    // allows and still ends it inside the stated size.
    storage.back() = '\0';
    binder_->HandleDeviceMessage(nullptr, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                                 reinterpret_cast<intptr_t>(record));
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(1));
    Drain();
    // The copy keeps one byte of the field for the terminator, so its length is the field size
    // minus one.
    EXPECT_EQ(strlen(BroadcastRecorder::Instance().Seen()[0].item.dbcc_name),
              sizeof(DeviceItem::dbcc_name) - 1);
}

// A handler is held at a gate to keep a broadcast thread alive while another thread stops the
// binder. The second half then calls the stopped binder's methods.
TEST_F(BinderTest, UninitWaitsForBroadcastThreadsAndLeavesSafeSlots) {
    static std::promise<void>* release = nullptr;
    static std::atomic<bool> handler_done{false};
    std::promise<void> gate;
    release = &gate;
    // The flag is static and keeps its value when the test is repeated in one process, so it is
    // reset.
    handler_done = false;
    binder::CBinder& binder = Start(nullptr);
    binder.AddHandler([](const FexTransportInterface*, int, DeviceItem*) {
        // get_future may be called once for a promise, so exactly one broadcast may reach this
        // handler.
        release->get_future().wait();
        handler_done = true;
        return 0;
    });
    Arrive("dev");
    // The recorder has been called at this point, so the broadcast thread exists before the stop
    // begins. Otherwise UninitBinder could find nothing to wait for.
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(1));
    // The stop blocks until the gate opens, so it needs its own thread; called here directly it
    // would never let the test reach set_value.
    auto stopped = std::async(std::launch::async, [&] { return binder.UninitBinder(); });
    // A timeout is the expected result: after 100 ms the stop must still be waiting.
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "UninitBinder returned while a broadcast thread was running";
    gate.set_value();
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(handler_done);

    // Every slot answers safely afterwards.
    BroadcastRecorder::Instance().Clear();
    DeviceItem item{};
    EXPECT_EQ(binder.NotifyEvent(USB_EVENT_PLUGIN, &item), 0);
    EXPECT_EQ(binder.GetItemCount(), 0);
    EXPECT_EQ(binder.GetItem(0), nullptr);
    binder.SaveItem(0);
    // A device message after the stop must start no broadcast, and a second stop answers 0 again.
    Arrive("dev");
    EXPECT_EQ(binder.UninitBinder(), 0);
    EXPECT_TRUE(BroadcastRecorder::Instance().Seen().empty());
}

// A thread cannot join itself, so a stop called from a handler has to leave its own broadcast
// thread out of the wait.
TEST_F(BinderTest, UninitFromAHandlerOnABroadcastThreadDoesNotWaitForItself) {
    static binder::CBinder* self = nullptr;
    binder::CBinder& binder = Start(nullptr);
    self = &binder;
    binder.AddHandler([](const FexTransportInterface*, int, DeviceItem*) { return self->UninitBinder(); });
    Arrive("dev");
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(1));
    // The stop is called again from the test's thread, possibly while the handler's own call is
    // still running, and must also answer 0.
    EXPECT_EQ(binder.UninitBinder(), 0);
}

}  // namespace
}  // namespace vd::test
