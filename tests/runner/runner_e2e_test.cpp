// End to end: the runner's page on a host main window with the real view library, device command
// library, binder, image decoder and reader libraries, against vardo-devsim; message boxes and file
// dialogs are scripted.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "case_dialog.h"
#include "devsim_fixture.h"
#include "dialog_driver.h"
#include "host_window.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/win_dialogs.h"
#include "probe_state.h"
#include "runner.h"
#include "store_fixture.h"
#include "ui/driver.h"
#include "view_readback.h"

namespace runnertest {
namespace {

using namespace DuiLib;

// The device "dev0" (FEL, with "dev1" off the bus) served for the whole suite: the binder watches
// the simulator folder from the moment it starts.
vd::test::DevsimProcess* g_devsim = nullptr;

std::string LanguageText(int id) {
    std::string file = HostWindow::Get().RealProgramDir() + "/plugins/VardoFuncExecute/lang.ini";
    char text[1024] = {0};
    vd_ini_get_string("default", std::to_string(id).c_str(), "", text, sizeof text, file.c_str());
    return text;
}

class RunnerE2e : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("LANGUAGE", "en", 1);
        HostWindow& host = HostWindow::Get();
        ASSERT_NE(host.Ui(), nullptr);
        // The download library's file goes into the current folder.
        ASSERT_EQ(chdir(host.ProgramDir().c_str()), 0);
        g_devsim = new vd::test::DevsimProcess;
        vd::test::DevsimOptions options;
        options.names = {"dev0", "dev1"};
        std::string error;
        ASSERT_TRUE(g_devsim->Start(options, &error)) << error;
        g_devsim->Control("unplug", "dev1");
        ASSERT_TRUE(g_devsim->WaitForSocket("dev1", false));
        host.Binder()->InitBinder(host.GetHWND(), nullptr, host.Transport(), nullptr);
        runner::StartRunner(runner::HostTables{host.Ui(), host.Command(), host.Binder(), host.Image()},
                            host.RealProgramDir() + "/plugins/VardoFuncExecute");
        ASSERT_NE(runner::TheRunner(), nullptr);
    }
    static void TearDownTestSuite() {
        if (g_devsim) g_devsim->Stop();
        delete g_devsim;
        g_devsim = nullptr;
    }

    void SetUp() override {
        win_script::Enable(true);
        Device("fel");
        Pm()->FindControl("main_firmware_edit")
            ->SetText((Host().ProgramDir() + "/firmware/demo.img").c_str());
        Connect(USB_EVENT_PLUGIN_FEL);
        Runner().Page().RefreshCaseList("ALL");
    }
    void TearDown() override { win_script::Enable(false); }

    HostWindow& Host() { return HostWindow::Get(); }
    CPaintManagerUI* Pm() { return Host().Pm(); }
    runner::CUIEventManager& Runner() { return *runner::TheRunner(); }
    std::string All() { return Host().ProgramDir() + "/functions/base/ALL/"; }

    // Brings dev0 back on the bus in the given mode and lets the arrival reach the window.
    void Device(const char* mode) {
        g_devsim->Control("unplug");
        ASSERT_TRUE(g_devsim->WaitForSocket("dev0", false));
        g_devsim->Control(std::string("plug mode=") + mode);
        ASSERT_TRUE(g_devsim->WaitForSocket("dev0", true));
        PumpUntil([] { return false; }, 300);
    }
    // What the main window broadcasts when the user connects the device.
    void Connect(int event) {
        DeviceItem item{};
        snprintf(item.dbcc_name, sizeof item.dbcc_name, "%s", g_devsim->DevicePath("dev0").c_str());
        Host().Binder()->NotifyEvent(event, &item);
    }
    int SelectCase(const std::string& name) {
        auto* list = dynamic_cast<CListUI*>(Pm()->FindControl("ListDemo1"));
        for (int i = 0; list && i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<CListTextElementUI*>(list->GetItemAt(i));
            if (row && name == row->GetText(1)) {
                list->SelectItem(i, false, true);
                return i;
            }
        }
        return -1;
    }
    CControlUI* Property(const char* name) {
        return reinterpret_cast<CControlUI*>(Host().Ui()->FindRes(VD_RES_PROPERTY, nullptr, name));
    }
    std::string RunLog() {
        char text[102400] = {0};
        Host().Ui()->GetResText(Host().Ui()->FindRes(VD_RES_RUNLOG, nullptr, ""), text, sizeof text);
        return text;
    }
    void ClearRunLog() {
        Host().Ui()->SetResText(Host().Ui()->FindRes(VD_RES_RUNLOG, nullptr, ""), "", 0, 0, 0);
    }
    // Presses the run button and serves the UI thread until the runner reports idle (60 s at most).
    bool RunAndWait() {
        size_t reports = Host().BusyReports().size();
        auto* run = dynamic_cast<CButtonUI*>(Pm()->FindControl("listbtn_run_now"));
        EXPECT_TRUE(run && run->IsEnabled()) << "the run button is enabled for the case and device";
        if (!run) return false;
        run->Activate();
        bool idle = PumpUntil(
            [&] {
                auto& r = Host().BusyReports();
                return r.size() >= reports + 2 && r.back() == 0 && !Runner().Run().Busy();
            },
            60000);
        EXPECT_TRUE(idle) << "the run ends with its idle report";
        return idle;
    }
    std::vector<uint8_t> Flash(uint64_t offset, uint32_t length) {
        return ReadDeviceFlash(*g_devsim, offset, length);
    }
    void WriteFlash(uint64_t offset, const std::vector<uint8_t>& bytes) {
        WriteDeviceFlash(*g_devsim, offset, bytes);
    }
    std::vector<uint8_t> HexTabBytes() { return runnertest::HexTabBytes(Host().Ui(), Pm()); }
    // The rows of the runner's list tab: each row's cells.
    std::vector<std::vector<std::string>> ListTabRows(std::vector<std::string>* titles) {
        return runnertest::ListTabRows(Host().Ui(), Pm(), "FuncExecute", titles);
    }
    void SetReadFlashProperties(const std::string& start, const std::string& size, const std::string& save) {
        ASSERT_GE(SelectCase("ReadFlash"), 0);
        ASSERT_NE(Property("start_address"), nullptr) << "the case's property rows are in the pane";
        Property("start_address")->SetText(start.c_str());
        Property("read_size")->SetText(size.c_str());
        Property("save_path")->SetText(save.c_str());
    }
};

TEST_F(RunnerE2e, PageListsTheStoreAndGatesTheRunButton) {
    auto* list = dynamic_cast<CListUI*>(Pm()->FindControl("ListDemo1"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_STREQ(dynamic_cast<CListTextElementUI*>(list->GetItemAt(0))->GetText(0), "1");
    EXPECT_STREQ(dynamic_cast<CListTextElementUI*>(list->GetItemAt(0))->GetText(1), "ReadFlash");
    EXPECT_FALSE(Pm()->FindControl("btn_add_dll")->IsVisible());
    EXPECT_FALSE(Pm()->FindControl("Plat_Combo_type")->IsVisible());
    auto* run = Pm()->FindControl("listbtn_run_now");
    EXPECT_EQ(std::string(run->GetText()), LanguageText(8));
    ASSERT_GE(SelectCase("ReadFlash"), 0);
    EXPECT_TRUE(run->IsEnabled()) << "a case in FES runs on a device in FEL";
    EXPECT_NE(std::string(list->GetItemAt(0)->GetToolTip()).find("2017/03/14"), std::string::npos);
    Connect(USB_EVENT_PLUGIN);
    EXPECT_FALSE(run->IsEnabled()) << "but not on an Android device";
    Connect(USB_EVENT_PLUGIN_FES);
    EXPECT_TRUE(run->IsEnabled());
    EXPECT_FALSE(Pm()->FindControl("btn_stop_dll")->IsEnabled());
}

TEST_F(RunnerE2e, ReadFlashIntoTheHexTabAfterTheSwitchToFes) {
    std::vector<uint8_t> data = Pattern(1024, 0x31);
    WriteFlash(16 * 512, data);
    SetReadFlashProperties("0x00000010", "1024", "");
    ClearRunLog();
    ASSERT_TRUE(RunAndWait());
    std::string log = RunLog();
    EXPECT_NE(log.find(LanguageText(15)), std::string::npos) << "the device in FEL was switched: " << log;
    EXPECT_EQ(log.find(LanguageText(18)), std::string::npos) << "and came back: " << log;
    EXPECT_NE(log.find(LanguageText(19)), std::string::npos) << log;
    EXPECT_NE(g_devsim->Control("status").find("mode 2"), std::string::npos) << "the device is in FES now";
    EXPECT_EQ(HexTabBytes(), Flash(16 * 512, 1024)) << log;
    EXPECT_EQ(HexTabBytes(), data);
    EXPECT_THAT(MessageTexts(), ::testing::Contains("读数据成功!"));
    EXPECT_EQ(IniValue(All() + "ReadFlash.ini", "read_size", "value"), "1024") << "the values were saved";
    EXPECT_FALSE(Pm()->FindControl("btn_stop_dll")->IsEnabled())
        << "the case does not enable its stop button";
    // A picture of the page after the run, beside the program folder of the build.
    EXPECT_TRUE(Pm()->SaveToPng((Host().RealProgramDir() + "/../runner-page.png").c_str()));
}

TEST_F(RunnerE2e, AButtonRowFillsTheRowItNames) {
    ASSERT_GE(SelectCase("ReadFlash"), 0);
    CControlUI* browse = Property("save_browse");
    ASSERT_NE(browse, nullptr);
    WriteFile(Host().ProgramDir() + "/chosen.bin", "");  // the chooser takes existing files only
    win_script::QueueFilePath(Host().ProgramDir() + "/chosen.bin");
    Pm()->SendNotify(browse, DUI_MSGTYPE_CLICK);
    EXPECT_EQ(std::string(Property("save_path")->GetText()), Host().ProgramDir() + "/chosen.bin");
    EXPECT_TRUE(MessageTexts().empty());
    Pm()->SendNotify(browse, DUI_MSGTYPE_CLICK);  // the chooser is cancelled
    EXPECT_EQ(std::string(Property("save_path")->GetText()), "");
    EXPECT_THAT(MessageTexts(), ::testing::ElementsAre(LanguageText(2)));
}

TEST_F(RunnerE2e, ADropDownAnywhereRefreshesTheCaseList) {
    std::string table = All() + "Config.ini";
    std::string saved = ReadFile(table);
    WriteFile(table, saved + "[Extra]\ncasename=Extra\ndllpath=VardoFlashRW.so\nplatformname=ALL\n");
    Pm()->SendNotify(Pm()->FindControl("main_firmware_edit"), DUI_MSGTYPE_DROPDOWN);
    EXPECT_EQ(dynamic_cast<CListUI*>(Pm()->FindControl("ListDemo1"))->GetCount(), 4);
    WriteFile(table, saved);
}

TEST_F(RunnerE2e, ReadFlashIntoAFileOnADeviceInFes) {
    Device("fes");
    Connect(USB_EVENT_PLUGIN_FES);
    std::vector<uint8_t> data = Pattern(4096, 0x52);
    WriteFlash(64 * 512, data);
    std::string out = Host().ProgramDir() + "/flash-copy.bin";
    SetReadFlashProperties("0x40", "4096", out);
    ClearRunLog();
    ASSERT_TRUE(RunAndWait());
    EXPECT_EQ(RunLog().find(LanguageText(15)), std::string::npos) << "no switch for a device in FES";
    std::string file = ReadFile(out);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), data);
}

TEST_F(RunnerE2e, ReadFlashByPartitionNameFromTheImagesMbr) {
    Device("fes");
    Connect(USB_EVENT_PLUGIN_FES);
    std::vector<uint8_t> data = Pattern(512, 0x07);
    WriteFlash(uint64_t(49152) * 512, data);  // the first sector of "env" in the demonstration image
    SetReadFlashProperties("env", "512", "");
    ASSERT_TRUE(RunAndWait());
    EXPECT_EQ(HexTabBytes(), data);
}

TEST_F(RunnerE2e, MbrListInTheListTab) {
    Device("fes");
    Connect(USB_EVENT_PLUGIN_FES);
    // The device's flash starts with the image's MBR, as after a burn.
    const ImageInterface* image = Host().Image();
    void* img = image->OpenImage((Host().ProgramDir() + "/firmware/demo.img").c_str());
    ASSERT_NE(img, nullptr);
    void* item = image->OpenItem(img, "12345678", "1234567890___mbr");
    ASSERT_NE(item, nullptr);
    std::vector<uint8_t> mbr(16384);
    image->ReadItem(img, item, mbr.data(), mbr.size());
    image->CloseImage(img);
    for (size_t at = 0; at < mbr.size(); at += 4096)
        WriteFlash(at, std::vector<uint8_t>(mbr.begin() + long(at), mbr.begin() + long(at) + 4096));
    // The lister has no information record, so it keeps the stage of the case selected before it.
    ASSERT_GE(SelectCase("ReadFlash"), 0);
    ASSERT_GE(SelectCase("ReadMbr"), 0);
    ASSERT_TRUE(RunAndWait());
    // The lister reads on a thread of its own and ends with its message box.
    EXPECT_TRUE(PumpUntil(
        [] {
            auto texts = MessageTexts();
            return std::find(texts.begin(), texts.end(), "读数据成功!") != texts.end();
        },
        10000));
    std::vector<std::string> titles;
    auto rows = ListTabRows(&titles);
    ASSERT_GE(titles.size(), 1u);
    EXPECT_EQ(titles[0], "Name");
    bool env = false, priv = false;
    for (auto& row : rows) {
        env = env || (!row.empty() && row[0] == "env");
        priv = priv || (!row.empty() && row[0] == "private");
    }
    EXPECT_TRUE(env && priv) << rows.size() << " rows";
    uint32_t part_count = 0;
    memcpy(&part_count, mbr.data() + 24, 4);
    EXPECT_EQ(rows.size(), part_count) << "one row per MBR entry";
}

TEST_F(RunnerE2e, FailurePathsEndWithTheirTexts) {
    // No case selected.
    auto* list = dynamic_cast<CListUI*>(Pm()->FindControl("ListDemo1"));
    list->SelectItem(-1, false, false);
    Runner().Page().RequestRun();
    EXPECT_THAT(MessageTexts(), ::testing::ElementsAre(LanguageText(6)));

    // Two devices attached.
    g_devsim->Control("plug mode=fel", "dev1");
    ASSERT_TRUE(g_devsim->WaitForSocket("dev1", true));
    SetReadFlashProperties("0x0", "512", "");
    ClearRunLog();
    ASSERT_TRUE(RunAndWait());
    EXPECT_NE(RunLog().find(LanguageText(12)), std::string::npos) << RunLog();
    EXPECT_EQ(RunLog().find(LanguageText(19)), std::string::npos) << "no library was run";
    g_devsim->Control("unplug", "dev1");
    ASSERT_TRUE(g_devsim->WaitForSocket("dev1", false));
    Device("fel");
    Connect(USB_EVENT_PLUGIN_FEL);

    // The run button pressed again while a run is in progress.
    Connect(USB_EVENT_PLUGIN_FEL);
    ClearRunLog();
    auto* run = dynamic_cast<CButtonUI*>(Pm()->FindControl("listbtn_run_now"));
    size_t reports = Host().BusyReports().size();
    run->Activate();
    run->Activate();
    EXPECT_TRUE(PumpUntil(
        [&] { return Host().BusyReports().size() >= reports + 2 && !Runner().Run().Busy(); }, 60000));
    EXPECT_EQ(RunLog().find(LanguageText(1)), 0u) << "the second press only logs: " << RunLog();
    EXPECT_EQ(Host().BusyReports().size(), reports + 2) << "one run, one busy and one idle report";

    // A device in FEL and no firmware file.
    Device("fel");
    Connect(USB_EVENT_PLUGIN_FEL);
    Pm()->FindControl("main_firmware_edit")->SetText("/nonexistent/demo.img");
    ClearRunLog();
    ASSERT_TRUE(RunAndWait());
    EXPECT_NE(RunLog().find(LanguageText(16)), std::string::npos) << RunLog();
    EXPECT_NE(RunLog().find("/nonexistent/demo.img"), std::string::npos);
    EXPECT_EQ(RunLog().find(LanguageText(19)), std::string::npos) << "no library was run";
}

TEST_F(RunnerE2e, ACaseThatAllowsStoppingEnablesTheStopButtonAfterItsRun) {
    Device("fes");
    Connect(USB_EVENT_PLUGIN_FES);
    std::filesystem::copy_file(ProbeModule("runner_probe_fes.so"), All() + "Probe.so",
                               std::filesystem::copy_options::overwrite_existing);
    WriteFile(All() + "Probe.ini", "[note]\nname=note\nvalue=x\n");
    std::string table = All() + "Config.ini";
    std::string saved = ReadFile(table);
    WriteFile(
        table,
        saved + "[Probe]\ncasename=Probe\ndllpath=Probe.so\nproperfyfilepath=Probe.ini\nplatformname=ALL\n");
    Runner().Store().GetPluginInfo();
    Runner().Page().RefreshCaseList("ALL");
    ASSERT_GE(SelectCase("Probe"), 0);
    auto* stop = dynamic_cast<CButtonUI*>(Pm()->FindControl("btn_stop_dll"));
    EXPECT_FALSE(stop->IsEnabled());
    ASSERT_TRUE(RunAndWait());
    EXPECT_TRUE(stop->IsEnabled());
    stop->Activate();
    void* probe = vd_module_load((All() + "Probe.so").c_str());
    auto state = reinterpret_cast<ProbeGetStateFn>(vd_module_symbol(probe, "ProbeGetState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state()->run_calls, 1);
    EXPECT_EQ(state()->stop_calls, 1) << "the stop button calls the library's Stop";
    EXPECT_STREQ(state()->seen.device_name, g_devsim->DevicePath("dev0").c_str());
    vd_module_unload(probe);
    ASSERT_GE(SelectCase("ReadFlash"), 0);
    EXPECT_FALSE(stop->IsEnabled()) << "selecting a case disables it again";
    WriteFile(table, saved);
}

TEST_F(RunnerE2e, CasesAreAddedModifiedAndRemovedThroughTheMenu) {
    std::string source = Host().ProgramDir() + "/new-case/";
    std::filesystem::create_directories(source);
    std::filesystem::copy_file(All() + "VardoFlashRW.so", source + "MyReader.so",
                               std::filesystem::copy_options::overwrite_existing);
    WriteFile(source + "MyCase.ini",
              "[start_address]\nname=起始地址\nvalue=0x20\n[odd]\ntype=combo\nvalue=1\n");

    // A right click over the case list opens the menu; its first item asks for the add dialog.
    UiDriver::RightClick(Pm()->FindControl("ListDemo1"));
    HWND menu_window = nullptr;
    CPaintManagerUI* menu = CaseMenu(&menu_window);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(IsWindowVisible(menu_window));
    bool done = false;
    win_script::QueueFilePath(source + "MyReader.so");
    win_script::QueueFilePath(source + "MyCase.ini");
    DriveAddDialog("MyCase", &done);
    UiDriver::Click(menu->FindControl("menu_Add"));
    ASSERT_TRUE(PumpUntil([&] { return done && !FindWindow("UIMainFrame", nullptr); }, 10000));
    EXPECT_FALSE(IsWindowVisible(menu_window));
    EXPECT_EQ(IniValue(All() + "Config.ini", "MyCase", "dllpath"), "MyReader.so");
    EXPECT_EQ(IniValue(All() + "Config.ini", "MyCase", "properfyfilepath"), "MyCase.ini");
    EXPECT_TRUE(Exists(All() + "MyReader.so"));
    EXPECT_EQ(ReadFile(All() + "MyCase.ini"), ReadFile(source + "MyCase.ini"));
    EXPECT_THAT(MessageTexts(), ::testing::Contains("添加成功！"));
    EXPECT_THAT(MessageTexts(), ::testing::Not(::testing::Contains(LanguageText(7))))
        << "vdcompress was loaded";
    EXPECT_EQ(dynamic_cast<CListUI*>(Pm()->FindControl("ListDemo1"))->GetCount(), 4);

    // Modify: the new case under another name.
    win_script::Enable(true);
    ASSERT_GE(SelectCase("MyCase"), 0);
    ASSERT_NE(Property("start_address"), nullptr);
    EXPECT_EQ(std::string(Property("start_address")->GetText()), "0x20");
    EXPECT_EQ(Property("odd"), nullptr) << "a row of another type adds nothing";
    done = false;
    DriveRenameDialog("MyReader.so", "MyCase2", &done);
    SendMessage(Host().GetHWND(), runner::UM_TESTCASE_MODIFY, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return done && !FindWindow("UIMainFrame", nullptr); }, 10000));
    EXPECT_THAT(MessageTexts(), ::testing::Contains("保存成功！"));
    EXPECT_EQ(IniValue(All() + "Config.ini", "MyCase2", "dllpath"), "MyReader.so");
    EXPECT_EQ(IniValue(All() + "Config.ini", "MyCase", "dllpath"), "");
    EXPECT_EQ(IniValue(Host().ProgramDir() + "/config/global.ini", "global", "TestCase"), "MyCase");

    // Remove it again.
    win_script::Enable(true);
    ASSERT_GE(SelectCase("MyCase2"), 0);
    win_script::QueueMessageBoxAnswer(IDYES);
    SendMessage(Host().GetHWND(), runner::UM_TESTCASE_REMOVE, 0, 0);
    EXPECT_THAT(MessageTexts(), ::testing::ElementsAre("确定删除测试用例？", "移除成功！"));
    EXPECT_FALSE(Exists(All() + "MyReader.so"));
    EXPECT_EQ(IniValue(All() + "Config.ini", "MyCase2", "casename"), "");
    EXPECT_EQ(dynamic_cast<CListUI*>(Pm()->FindControl("ListDemo1"))->GetCount(), 3);
    EXPECT_TRUE(Exists(All() + "VardoFlashRW.so")) << "the other cases' libraries stay";
}

}  // namespace
}  // namespace runnertest
