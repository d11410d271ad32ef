// The selectors of the binder's device-change path, driven by device-change messages with scripted
// adb lists, stage answers and port paths.
#include "binder_fixture.h"

namespace vd::test {
namespace {

const char* kAdbName = "/sys/bus/usb/devices/1-2:1.1";

std::vector<int> Events() {
    std::vector<int> events;
    for (const Broadcast& b : BroadcastRecorder::Instance().Seen()) events.push_back(b.event);
    return events;
}

TEST_F(BinderTest, SimpleBindsNewSerialsUpToOneMoreThanMax) {
    WriteIni("[base]\nmode=simple\nmax=1\n");
    Start();
    ScriptedAdb::Instance().Set({"AAA"});
    Arrive(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(1));
    ScriptedAdb::Instance().Set({"AAA", "BBB"});
    Arrive(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(2));
    ScriptedAdb::Instance().Set({"AAA", "BBB", "CCC"});
    Arrive(kAdbName);
    ASSERT_TRUE(LogRecorder::Instance().WaitFor("can not find changed usb port"));
    Drain();
    auto seen = BroadcastRecorder::Instance().Seen();
    ASSERT_EQ(seen.size(), 2u) << "the third device gets event 3, which is never broadcast";
    EXPECT_EQ(seen[0].event, USB_EVENT_PLUGIN);
    EXPECT_STREQ(seen[0].item.deviceid, "AAA");
    EXPECT_STREQ(seen[0].item.dbcc_name, kAdbName);
    EXPECT_EQ(seen[0].item.index, 0);
    EXPECT_STREQ(seen[1].item.deviceid, "BBB");
    EXPECT_EQ(seen[1].item.index, 1);
    std::lock_guard lock(script_.mutex);
    EXPECT_EQ(script_.sleeps, (std::vector<uint32_t>{2000, 2000})) << "each adb arrival waits 2 s first";
}

TEST_F(BinderTest, SimpleRemovalTakesTheItemWhoseSerialIsGone) {
    Start();
    ScriptedAdb::Instance().Set({"aaa"});
    Arrive(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(1));
    ScriptedAdb::Instance().Set({"aaa", "BBB"});
    Arrive(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(2));
    ScriptedAdb::Instance().Set({"AAA"});  // serials compare without regard to case
    Leave(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(3));
    auto removed = BroadcastRecorder::Instance().Seen()[2];
    EXPECT_EQ(removed.event, USB_EVENT_PLUGOUT);
    EXPECT_STREQ(removed.item.deviceid, "BBB");

    ScriptedAdb::Instance().Set({}, /*fails=*/true);
    Leave(kAdbName);
    ASSERT_TRUE(LogRecorder::Instance().WaitFor("adb devices find not deivce!!"));
    ScriptedAdb::Instance().Set({});  // an empty list: the first item goes
    Leave(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(4));
    EXPECT_STREQ(BroadcastRecorder::Instance().Seen()[3].item.deviceid, "aaa");
}

TEST_F(BinderTest, SimpleWithoutAdbBindsByName) {
    Start(nullptr);
    Arrive("dev-a");
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(1));
    Leave("DEV-A");
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(2));
    Leave("dev-a");
    ASSERT_TRUE(LogRecorder::Instance().WaitFor("can not find changed usb port"));
    Drain();
    EXPECT_EQ(Events(), (std::vector<int>{USB_EVENT_PLUGIN, USB_EVENT_PLUGOUT}));
    std::lock_guard lock(script_.mutex);
    EXPECT_TRUE(script_.sleeps.empty()) << "no adb: no wait";
}

TEST_F(BinderTest, SimpleFailedAdbListGivesNoItem) {
    Start();
    ScriptedAdb::Instance().Set({}, /*fails=*/true);
    Arrive(kAdbName);
    ASSERT_TRUE(LogRecorder::Instance().WaitFor("can not find changed usb port"));
    Drain();
    EXPECT_TRUE(Events().empty());
}

class CombineTest : public BinderTest {
  protected:
    void SetUp() override {
        BinderTest::SetUp();
        WriteIni("[base]\nmode=combine\nmax=3\n[COMBINE1]\nusb=0#1#\ncom=COM3\n[COMBINE2]\nusb=\ncom=COM4\n");
        script_.ports = {{"S1", "0#1#"}, {"S2", "0#2#"}, {"S3", "0#3#1#"}};
    }
};

TEST_F(CombineTest, SlotsComeFromBindIni) {
    binder::CBinder& binder = Start();
    ASSERT_EQ(binder.GetItemCount(), 3);
    EXPECT_STREQ(binder.GetItem(0)->usb, "0#1#");
    EXPECT_STREQ(binder.GetItem(0)->com, "COM3");
    EXPECT_STREQ(binder.GetItem(1)->com, "COM4");
    EXPECT_EQ(binder.GetItem(2)->index, 2);
    EXPECT_EQ(binder.GetItem(-1), nullptr);
    EXPECT_EQ(binder.GetItem(3), nullptr);
}

TEST_F(CombineTest, KnownPortTakesItsSlotAndNewPortTakesTheFirstFreeSlot) {
    binder::CBinder& binder = Start();
    ScriptedAdb::Instance().Set({"S1"});
    Arrive(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(1));
    Broadcast first = BroadcastRecorder::Instance().Seen()[0];
    EXPECT_EQ(first.event, USB_EVENT_PLUGIN);
    EXPECT_EQ(first.item.index, 0);
    EXPECT_STREQ(first.item.deviceid, "S1");
    EXPECT_STREQ(first.item.com, "COM3");
    EXPECT_TRUE(LogRecorder::Instance().Contains("select usb item: index=0, device id=S1, usb=0#1#"));

    ScriptedAdb::Instance().Set({"S1", "S2"});
    Arrive(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(2));
    Broadcast second = BroadcastRecorder::Instance().Seen()[1];
    EXPECT_EQ(second.item.index, 1) << "the first slot with an empty usb";
    EXPECT_STREQ(second.item.usb, "0#2#");
    EXPECT_STREQ(second.item.com, "COM4");
    EXPECT_NE(ReadIni().find("[COMBINE2]\nusb=0#2#"), std::string::npos) << ReadIni();
    EXPECT_TRUE(LogRecorder::Instance().Contains("add usb item: index=1(+1), device id=S2, usb=0#2#"));
    EXPECT_STREQ(binder.GetItem(1)->usb, "0#2#");
}

TEST_F(CombineTest, LeavingDeviceKeepsItsSlotPort) {
    binder::CBinder& binder = Start();
    ScriptedAdb::Instance().Set({"S1"});
    Arrive(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(1));
    ScriptedAdb::Instance().Set({});
    Leave(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(2));
    Broadcast removed = BroadcastRecorder::Instance().Seen()[1];
    EXPECT_EQ(removed.event, USB_EVENT_PLUGOUT);
    EXPECT_STREQ(removed.item.deviceid, "S1");
    EXPECT_STREQ(binder.GetItem(0)->deviceid, "");
    EXPECT_STREQ(binder.GetItem(0)->usb, "0#1#");
    EXPECT_STREQ(binder.GetItem(0)->com, "COM3");
}

TEST_F(CombineTest, UnknownPortAndMissingAdbGiveNoItem) {
    Start();
    ScriptedAdb::Instance().Set({"NOPORT"});
    Arrive(kAdbName);
    ASSERT_TRUE(LogRecorder::Instance().WaitFor("failed to find device id[NOPORT] in usb tree desc"));
    ScriptedAdb::Instance().Set({}, /*fails=*/true);
    Arrive(kAdbName);
    Drain();
    EXPECT_TRUE(Events().empty());
}

TEST_F(CombineTest, SaveItemWritesTheSlotBack) {
    binder::CBinder& binder = Start();
    snprintf(binder.GetItem(2)->usb, sizeof DeviceItem::usb, "1#4#");
    snprintf(binder.GetItem(2)->com, sizeof DeviceItem::com, "COM9");
    binder.SaveItem(2);
    binder.SaveItem(7);  // out of range: nothing
    EXPECT_NE(ReadIni().find("[COMBINE3]\nusb=1#4#\ncom=COM9"), std::string::npos) << ReadIni();
}

// FEL-stage answers as the multi selector sees them once no new adb serial is listed.
struct StageCase {
    const char* what;
    int result;
    int stage;
    int expected_event;  // 0: no broadcast
};

class StageSelectorTest : public BinderTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageSelectorTest, BroadcastsTheStage) {
    const StageCase& c = GetParam();
    WriteIni("[base]\nmode=multi\ncls={0E57C50F-0CCC-4AD2-A895-93C5ED119860}\n");
    script_.stages["sim:board"] = {c.result, c.stage, 0x1680, 0};
    Start();
    Arrive("sim:board", VD_GUID_FEX_DEVICE_CLASS);
    Drain();
    auto seen = BroadcastRecorder::Instance().Seen();
    if (!c.expected_event) {
        EXPECT_TRUE(seen.empty()) << c.what;
        EXPECT_TRUE(LogRecorder::Instance().Contains("GetCurrentStage Fail not FEL, go try FES..."))
            << c.what;
        return;
    }
    ASSERT_EQ(seen.size(), 1u) << c.what;
    EXPECT_EQ(seen[0].event, c.expected_event);
    EXPECT_STREQ(seen[0].item.dbcc_name, "sim:board");
    EXPECT_EQ(seen[0].item.iHardwareID, 0x1680u);
    std::lock_guard lock(script_.mutex);
    EXPECT_EQ(script_.sleeps, (std::vector<uint32_t>{2000})) << "the simple selector's wait comes first";
}

INSTANTIATE_TEST_SUITE_P(Stages, StageSelectorTest,
                         ::testing::Values(StageCase{"FEL", 0, 0xE1, USB_EVENT_PLUGIN_FEL},
                                           StageCase{"FES", 0, 0xE2, USB_EVENT_PLUGIN_FES},
                                           StageCase{"a failed query", -1, 0, 0}));

TEST_F(BinderTest, StageQueryWithoutAnswerRaisesTheWarning) {
    WriteIni("[base]\nmode=multi\n");
    script_.stages["sim:mute"] = {0, 0xE1, 0, 400};  // longer than five 20 ms steps
    Start(nullptr);  // simple without adb binds anything, so the FEL-stage selector must not be reached
    Arrive("sim:mute");
    Drain();
    EXPECT_EQ(Events(), (std::vector<int>{USB_EVENT_PLUGIN}));

    BroadcastRecorder::Instance().Clear();
    WriteIni("[base]\nmode=multi\nmax=0\n");
    Start();
    ScriptedAdb::Instance().Set({});
    Arrive("sim:mute");
    Drain();
    EXPECT_TRUE(Events().empty());
    std::lock_guard lock(script_.mutex);
    ASSERT_EQ(script_.message_boxes.size(), 1u);
    EXPECT_EQ(script_.message_boxes[0].first, "无法连接设备,请重置设备状态后再插入设备");
    EXPECT_EQ(script_.message_boxes[0].second, "警告");
}

TEST_F(BinderTest, MultiRemovalAsksTheStageSelectorFirst) {
    WriteIni("[base]\nmode=multi\n");
    script_.stages["sim:board"] = {0, 0xE2, 7, 0};
    Start();
    ScriptedAdb::Instance().Set({"PHONE"});
    Arrive(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(1));
    Arrive("sim:board");
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(2));
    Leave("SIM:BOARD");
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(3));
    auto seen = BroadcastRecorder::Instance().Seen();
    EXPECT_EQ(seen[2].event, USB_EVENT_PLUGOUT);
    EXPECT_STREQ(seen[2].item.dbcc_name, "sim:board") << "the FEL-stage item, not the adb one";
    EXPECT_EQ(seen[2].item.iHardwareID, 7u);
    ScriptedAdb::Instance().Set({});
    Leave(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(4));
    EXPECT_STREQ(BroadcastRecorder::Instance().Seen()[3].item.deviceid, "PHONE");
}

// Arrivals that overlap commit one at a time: each serial is bound once, each index used once.
TEST_F(BinderTest, OverlappingArrivalsBindDistinctSerials) {
    WriteIni("[base]\nmode=simple\nmax=10\n");
    script_.real_sleeps = true;
    Start();
    ScriptedAdb::Instance().Set({"A", "B", "C", "D", "E", "F"});
    for (int i = 0; i < 6; ++i) Arrive(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(6));
    Drain();
    std::set<std::string> serials;
    std::set<int> indexes;
    for (const Broadcast& b : BroadcastRecorder::Instance().Seen()) {
        serials.insert(b.item.deviceid);
        indexes.insert(b.item.index);
    }
    EXPECT_EQ(serials.size(), 6u);
    EXPECT_EQ(indexes, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(CombineTest, OverlappingArrivalsFillDistinctSlots) {
    script_.real_sleeps = true;
    binder::CBinder& binder = Start();
    ScriptedAdb::Instance().Set({"S1", "S2", "S3"});
    for (int i = 0; i < 3; ++i) Arrive(kAdbName);
    ASSERT_TRUE(BroadcastRecorder::Instance().WaitFor(3));
    Drain();
    std::set<std::string> serials;
    for (const Broadcast& b : BroadcastRecorder::Instance().Seen()) serials.insert(b.item.deviceid);
    EXPECT_EQ(serials, (std::set<std::string>{"S1", "S2", "S3"}));
    (void)binder;
}

}  // namespace
}  // namespace vd::test
