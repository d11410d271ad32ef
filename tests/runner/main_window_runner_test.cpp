// End to end in the real main window: the program's own start-up (its nine modules, the plug-in
// manager loading the runner from its plug-in folder), vardo-devsim as the device, the device
// connected with the window's connect button, and the runner page driven through the window's
// controls: every test case of the store run as a user would, with message boxes and file
// dialogs scripted.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app.h"
#include "devsim_fixture.h"
#include "dialog_driver.h"
#include "fat_fixture.h"
#include "firmware_tables_builder.h"
#include "main_messages.h"
#include "main_window.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/win_dialogs.h"
#include "program_dir.h"
#include "store_fixture.h"
#include "ui/driver.h"
#include "vd/firmware_tables.h"
#include "vd/image.h"
#include "view_readback.h"

namespace runnertest {
namespace {

using namespace DuiLib;
namespace fs = std::filesystem;

constexpr const char* kRunner = "FuncExecute";
constexpr int kRunTimeoutMs = 60000;

// The whole workbench in this process, started once: a program folder of its own (the store and
// the settings copied, so tests may change them; the plug-in folder holding only the runner), the
// simulator serving "dev0" (and "dev1", off the bus), and the main window.
class Workbench {
  public:
    static Workbench& Get() {
        static Workbench* workbench = [] {
            auto* w = new Workbench;  // lives to the end of the process, as the program's modules do
            w->ok = w->Start();
            return w;
        }();
        return *workbench;
    }

    bool ok = false;
    std::string error;
    vd::test::DevsimProcess devsim;
    std::string root, program_dir;
    vardodebug::CVardoMainWnd* window = nullptr;
    CPaintManagerUI* pm = nullptr;
    const HostUiInterface* ui = nullptr;
    std::vector<int> busy;  // the runner's busy (1) and idle (0) reports, in order

  private:
    static int CountBusy(UINT message, WPARAM wParam, LPARAM lParam, BOOL*, void* user) {
        if (message == UM_BUSY_STATE && lParam && strcmp(reinterpret_cast<const char*>(lParam), kRunner) == 0)
            static_cast<Workbench*>(user)->busy.push_back(wParam ? 1 : 0);
        return 0;
    }

    bool Start() {
        setenv("LANGUAGE", "en", 1);
        root = vd::test::MakePrivateTempDir("runner-main");
        if (root.empty()) return error = "no temporary folder", false;
        vd::test::IsolateEnvironment(root);
        program_dir = root + "/bin";
        std::string built = vd::test::BuiltProgramDir();
        if (!vd::test::MakeProgramDir(program_dir, {built + "/plugins/VardoFuncExecute"}, &error))
            return false;
        std::error_code ec;
        fs::remove(program_dir + "/functions", ec);
        fs::copy(built + "/functions", program_dir + "/functions", fs::copy_options::recursive, ec);
        if (ec) return error = "cannot copy the store: " + ec.message(), false;
        vd_ini_write_string("global", "firmfilepath", (program_dir + "/firmware/demo.img").c_str(),
                            (program_dir + "/config/global.ini").c_str());
        vd_set_program_dir(program_dir.c_str());
        // The download library's file goes into the current folder.
        if (chdir(program_dir.c_str()) != 0) return error = "cannot enter the program folder", false;

        vd::test::DevsimOptions options;
        options.names = {"dev0", "dev1"};
        if (!devsim.Start(options, &error)) return false;
        devsim.Control("unplug", "dev1");
        if (!devsim.WaitForSocket("dev1", false)) return error = "dev1 does not leave the bus", false;

        win_script::Enable(true);
        if (!vardodebug::LoadProgramModules()) return error = "the modules do not load", false;
        window = vardodebug::CreateMainWindow();
        if (!window) return error = "no main window", false;
        pm = window->GetPaintManager();
        void* views = vd_module_load("VardoResource.dll");  // the program's own, already loaded
        auto get =
            views ? reinterpret_cast<HostUiGetInterfaceFn>(vd_module_symbol(views, "GetInterface")) : nullptr;
        ui = get ? get(nullptr) : nullptr;
        if (!ui) return error = "no view library", false;
        ui->RegisterCustomMessageCallback(CountBusy, this);
        if (!pm->FindControl("ListDemo1")) return error = "the runner's page is not in the window", false;
        return true;
    }
};

class StopSimulatorAtExit : public ::testing::Environment {
  public:
    void TearDown() override { Workbench::Get().devsim.Stop(); }
};
const ::testing::Environment* const kStopSimulator =
    ::testing::AddGlobalTestEnvironment(new StopSimulatorAtExit);

class RunnerInMainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(W().ok) << W().error;
        win_script::Enable(true);
        Pm()->FindControl("main_firmware_edit")->SetText((W().program_dir + "/firmware/demo.img").c_str());
        SetRunLog("");
    }

    static Workbench& W() { return Workbench::Get(); }
    static CPaintManagerUI* Pm() { return W().pm; }
    static const HostUiInterface* Ui() { return W().ui; }
    static std::string All() { return W().program_dir + "/functions/base/ALL/"; }
    static bool Pump(const std::function<bool()>& done, int ms = 8000) { return PumpMessagesUntil(done, ms); }

    static std::string LanguageText(int id) {
        std::string file = W().program_dir + "/plugins/VardoFuncExecute/lang.ini";
        return IniValue(file, "default", std::to_string(id).c_str());
    }
    // A text with one "%s" filled in.
    static std::string FillText(const std::string& format, const std::string& argument) {
        size_t at = format.find("%s");
        return at == std::string::npos ? format : format.substr(0, at) + argument + format.substr(at + 2);
    }
    static std::string Status() { return Pm()->FindControl("main_device_status")->GetText(); }
    static int ListedDevices() {
        auto* combo = dynamic_cast<CComboUI*>(Pm()->FindControl("combo_connect_target_device"));
        return combo ? combo->GetCount() : -1;
    }

    // dev0 alone on the bus in `mode` ("fel" or "fes"), listed by the window and connected with its
    // connect button.
    void AttachAndConnect(const char* mode) {
        if (W().window->Connected()) {
            SendMessage(W().window->GetHWND(), vardodebug::UM_DISCONNECT_DEVICE, 0, 0);
            ASSERT_TRUE(Pump([] { return !W().window->Connected(); }));
        }
        W().devsim.Control("unplug", "dev1");
        ASSERT_TRUE(W().devsim.WaitForSocket("dev1", false));
        W().devsim.Control("unplug");
        ASSERT_TRUE(W().devsim.WaitForSocket("dev0", false));
        ASSERT_TRUE(Pump([] { return ListedDevices() == 0; }));
        ASSERT_EQ(W().devsim.Control(std::string("plug mode=") + mode).rfind("ok", 0), 0u);
        ASSERT_TRUE(W().devsim.WaitForSocket("dev0", true));
        ASSERT_TRUE(Pump([] { return ListedDevices() == 1; }));
        UiDriver::Click(Pm()->FindControl("main_connect_button_device"));
        ASSERT_TRUE(Pump([] { return W().window->Connected() && Status() == "FEX Online"; })) << Status();
    }

    static CListUI* CaseList() { return dynamic_cast<CListUI*>(Pm()->FindControl("ListDemo1")); }
    // Picks a case with a click on its row, as a user would, so its property pane is built afresh.
    static void SelectCase(const std::string& name) {
        CListUI* list = CaseList();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetCount(); ++i) {
            auto* row = dynamic_cast<CListTextElementUI*>(list->GetItemAt(i));
            if (row && name == row->GetText(1)) {
                // A click on the row already selected selects nothing new: the pane stays as it is.
                if (list->GetCurSel() == i) list->SelectItem(-1, false, false);
                UiDriver::Click(row);
                ASSERT_EQ(list->GetCurSel(), i) << "the click selects the row";
                return;
            }
        }
        FAIL() << "no case " << name;
    }
    static CControlUI* Property(const char* name) {
        return reinterpret_cast<CControlUI*>(Ui()->FindRes(VD_RES_PROPERTY, nullptr, name));
    }
    static void SetProperty(const char* name, const std::string& value) {
        CControlUI* control = Property(name);
        ASSERT_NE(control, nullptr) << "the property row " << name << " is in the pane";
        control->SetText(value.c_str());
    }
    static std::string RunLog() {
        std::vector<char> text(1 << 20, 0);
        Ui()->GetResText(Ui()->FindRes(VD_RES_RUNLOG, nullptr, ""), text.data(), int(text.size()));
        return text.data();
    }
    static void SetRunLog(const char* text) {
        Ui()->SetResText(Ui()->FindRes(VD_RES_RUNLOG, nullptr, ""), text, int(strlen(text)), 0, 0);
    }
    static bool RunButtonEnabled() { return Pm()->FindControl("listbtn_run_now")->IsEnabled(); }

    // Clicks the run button and serves the window until the runner reports idle again.
    static bool RunAndWait() {
        size_t before = W().busy.size();
        EXPECT_TRUE(RunButtonEnabled()) << "the run button is enabled for the case and the device";
        UiDriver::Click(Pm()->FindControl("listbtn_run_now"));
        bool idle =
            Pump([&] { return W().busy.size() >= before + 2 && W().busy.back() == 0; }, kRunTimeoutMs);
        EXPECT_TRUE(idle) << "the run ends with its idle report";
        EXPECT_FALSE(W().window->Busy()) << "and the window's device controls are free again";
        return idle;
    }
    // Serves the window until a message box of that text was shown (the MBR lister reads on a
    // thread of its own).
    static bool WaitForBox(const std::string& text) {
        return Pump(
            [&] {
                auto texts = MessageTexts();
                return std::find(texts.begin(), texts.end(), text) != texts.end();
            },
            10000);
    }
    static void ReadFlashCase(const std::string& start, const std::string& size, const std::string& save) {
        SelectCase("ReadFlash");
        SetProperty("start_address", start);
        SetProperty("read_size", size);
        SetProperty("save_path", save);
    }
    // The image's MBR item, as a burn leaves it at the start of the device's flash.
    static std::vector<uint8_t> DemoMbr() {
        const ImageInterface* image = nullptr;
        void* module = vd_module_load("Mortise64.dll");
        auto get = module ? reinterpret_cast<ImageGetInterfaceFn>(vd_module_symbol(module, "GetInterface"))
                          : nullptr;
        image = get ? get(nullptr) : nullptr;
        std::vector<uint8_t> mbr(VD_TABLE_BYTES);
        if (!image) return {};
        void* img = image->OpenImage((W().program_dir + "/firmware/demo.img").c_str());
        void* item = img ? image->OpenItem(img, VD_MBR_ITEM_MAIN, "1234567890___mbr") : nullptr;
        if (item) image->ReadItem(img, item, mbr.data(), mbr.size());
        if (item) image->CloseItem(img, item);
        if (img) image->CloseImage(img);
        return item ? mbr : std::vector<uint8_t>{};
    }
};

TEST_F(RunnerInMainWindow, ThePageListsTheStoresReadyCasesAndGatesItsRunButtonByTheConnectedDevice) {
    ASSERT_EQ(CaseList()->GetCount(), 3);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
        names.push_back(dynamic_cast<CListTextElementUI*>(CaseList()->GetItemAt(i))->GetText(1));
    EXPECT_EQ(names, (std::vector<std::string>{"ReadFlash", "ReadMbr", "ReadPrivateKey"}));
    EXPECT_EQ(std::string(Pm()->FindControl("listbtn_run_now")->GetText()), LanguageText(8));
    AttachAndConnect("fel");
    SelectCase("ReadFlash");
    EXPECT_TRUE(RunButtonEnabled()) << "a case for FES runs on a device in FEL (it is switched first)";
    EXPECT_NE(std::string(CaseList()->GetItemAt(0)->GetToolTip()).find("2017/03/14"), std::string::npos);
    SendMessage(W().window->GetHWND(), vardodebug::UM_DISCONNECT_DEVICE, 0, 0);
    ASSERT_TRUE(Pump([] { return !W().window->Connected(); }));
    EXPECT_FALSE(RunButtonEnabled()) << "nothing to run on once the device is disconnected";
}

// The README's main job: ReadFlash on the device in FEL, which is switched to FES and awaited.
TEST_F(RunnerInMainWindow, ReadFlashSwitchesAFelDeviceToFesAndFillsTheHexTabWithItsFlash) {
    AttachAndConnect("fel");
    std::vector<uint8_t> data = Pattern(2048, 0x31);
    WriteDeviceFlash(W().devsim, 16 * 512, data);
    ReadFlashCase("0x00000010", "2048", "");
    ASSERT_TRUE(RunAndWait());
    std::string log = RunLog();
    EXPECT_NE(log.find(LanguageText(15)), std::string::npos) << "the device in FEL was switched: " << log;
    EXPECT_EQ(log.find(LanguageText(18)), std::string::npos) << "and came back: " << log;
    EXPECT_NE(log.find(LanguageText(19)), std::string::npos) << log;
    EXPECT_NE(W().devsim.Control("status").find("mode 2"), std::string::npos) << "the device is in FES now";
    EXPECT_EQ(HexTabBytes(Ui(), Pm()), ReadDeviceFlash(W().devsim, 16 * 512, 2048));
    EXPECT_EQ(HexTabBytes(Ui(), Pm()), data);
    EXPECT_THAT(MessageTexts(), ::testing::Contains("读数据成功!"));
    EXPECT_EQ(IniValue(All() + "ReadFlash.ini", "read_size", "value"), "2048") << "the values were saved";
    // A picture of the window with the filled hex tab, beside the build's program folder.
    EXPECT_TRUE(Pm()->SaveToPng((vd::test::BuiltProgramDir() + "/../runner-main-window.png").c_str()));
}

// The case as the store installs it (start 0, 64 KiB, no save path), as the README's main job runs it.
TEST_F(RunnerInMainWindow, TheInstalledReadFlashCaseRunsAsItStands) {
    AttachAndConnect("fel");
    std::vector<uint8_t> data = Pattern(4096, 0x44);
    WriteDeviceFlash(W().devsim, 0, data);
    // The values as installed (an earlier run of this process may have saved others).
    fs::copy_file(vd::test::BuiltProgramDir() + "/functions/base/ALL/ReadFlash.ini", All() + "ReadFlash.ini",
                  fs::copy_options::overwrite_existing);
    SelectCase("ReadFlash");
    EXPECT_EQ(std::string(Property("start_address")->GetText()), "0x00000000");
    EXPECT_EQ(std::string(Property("read_size")->GetText()), "65536");
    ASSERT_TRUE(RunAndWait());
    std::vector<uint8_t> shown = HexTabBytes(Ui(), Pm());
    ASSERT_EQ(shown.size(), 65536u) << RunLog();
    EXPECT_TRUE(std::equal(data.begin(), data.end(), shown.begin()));
    EXPECT_THAT(MessageTexts(), ::testing::ElementsAre("读数据成功!"));
}

TEST_F(RunnerInMainWindow, ReadFlashIntoAFileUpToTwentyMebibytesAndNotMore) {
    AttachAndConnect("fes");
    constexpr uint32_t kLimit = 20 * 1024 * 1024;
    std::vector<uint8_t> head = Pattern(4096, 0x52), tail = Pattern(4096, 0x19);
    WriteDeviceFlash(W().devsim, 0x40 * 512, head);
    WriteDeviceFlash(W().devsim, 0x40 * 512 + kLimit - tail.size(), tail);
    std::string out = W().root + "/flash-copy.bin";
    ReadFlashCase("0x40", std::to_string(kLimit), out);
    ASSERT_TRUE(RunAndWait());
    EXPECT_EQ(RunLog().find(LanguageText(15)), std::string::npos) << "no switch for a device in FES";
    EXPECT_THAT(MessageTexts(), ::testing::Contains("读数据成功,数据已写到指定文件!"));
    std::vector<uint8_t> file = rabbet_test::ReadBytes(out);
    ASSERT_EQ(file.size(), kLimit);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), file.end() - long(tail.size())));

    win_script::Enable(true);
    fs::remove(out);
    ReadFlashCase("0x40", std::to_string(kLimit + 1), out);
    ASSERT_TRUE(RunAndWait());
    EXPECT_THAT(MessageTexts(), ::testing::ElementsAre("不支持读取大于20M的数据！ "));
    EXPECT_FALSE(fs::exists(out)) << "nothing is read";
}

TEST_F(RunnerInMainWindow, ReadFlashByPartitionNameFromTheImagesMbr) {
    AttachAndConnect("fes");
    std::vector<uint8_t> data = Pattern(512, 0x07);
    WriteDeviceFlash(W().devsim, uint64_t(49152) * 512, data);  // the first sector of "env" in the image
    ReadFlashCase("env", "512", "");
    ASSERT_TRUE(RunAndWait());
    EXPECT_EQ(HexTabBytes(Ui(), Pm()), data);

    win_script::Enable(true);
    ReadFlashCase("nosuchpart", "512", "");
    ASSERT_TRUE(RunAndWait());
    EXPECT_THAT(MessageTexts(), ::testing::ElementsAre("读数据失败!")) << "a name the image's MBR lacks";
}

TEST_F(RunnerInMainWindow, ReadMbrListsThePartitionsInTheListTab) {
    AttachAndConnect("fes");
    std::vector<uint8_t> mbr = DemoMbr();
    ASSERT_EQ(mbr.size(), size_t(VD_TABLE_BYTES));
    WriteDeviceFlash(W().devsim, 0, mbr);
    // The lister has no information record: it runs with the stage of the case picked before it.
    SelectCase("ReadFlash");
    SelectCase("ReadMbr");
    ASSERT_TRUE(RunAndWait());
    ASSERT_TRUE(WaitForBox("读数据成功!"));
    std::vector<std::string> titles;
    auto rows = ListTabRows(Ui(), Pm(), kRunner, &titles);
    EXPECT_EQ(titles, (std::vector<std::string>{"Name", "Addrhi", "Addrlo", "Lenhi", "Lenlo", "Classname",
                                                "User_Type", "Keydata", "Ro"}));
    ASSERT_EQ(rows.size(), size_t(vd_mbr_count(mbr.data()))) << "one row per MBR entry";
    for (uint32_t i = 0; i < rows.size(); ++i) {
        char name[17];
        vd_table_name(vd_mbr_partition(mbr.data(), i)->name, name);
        ASSERT_GE(rows[i].size(), 9u);
        EXPECT_EQ(rows[i][0], name);
        char addrlo[16];
        snprintf(addrlo, sizeof addrlo, "0x%08X", vd_mbrpart_addrlo(vd_mbr_partition(mbr.data(), i)));
        EXPECT_EQ(rows[i][2], addrlo) << name;
    }
}

TEST_F(RunnerInMainWindow, ReadPrivateKeyShowsTheKeysOfAnMtoolsFatImageInTheRunLog) {
    AttachAndConnect("fes");
    rabbet_test::ScratchDir scratch;
    std::string image = scratch / "private.img";
    ASSERT_EQ(rabbet_test::MakeFatImage(image, rabbet_test::FatKind::k12, {"ULI", "ULI/factory"},
                                        {{"ULI/factory/serial.txt", "ABC"},
                                         {"ULI/factory/mac.txt", "00:11:22:%s"},
                                         {"ULI/factory/notes.dat", "not a key"}}),
              "");
    std::vector<uint8_t> partition = rabbet_test::ReadBytes(image);
    constexpr uint32_t kPrivate = 0x4000;
    WriteDeviceFlash(W().devsim, 0,
                     vd::firmware::build_mbr({{"boot", "DISK", 0x800, 0x100},
                                              {"private", "DISK", kPrivate, uint32_t(partition.size())}}));
    WriteDeviceFlash(W().devsim, uint64_t(kPrivate) * 512, partition);
    SelectCase("ReadPrivateKey");
    ASSERT_TRUE(RunAndWait());
    std::string log = RunLog();
    EXPECT_NE(log.find("private offset：0x00004000"), std::string::npos) << log;
    EXPECT_NE(log.find("Private Key："), std::string::npos) << log;
    EXPECT_NE(log.find("serial:ABC"), std::string::npos) << log;
    EXPECT_NE(log.find("mac:00:11:22:%s"), std::string::npos) << "a key is shown as it stands: " << log;
    EXPECT_EQ(log.find("not a key"), std::string::npos);
    EXPECT_THAT(MessageTexts(), ::testing::Contains("Read success"));
    // The working files stay in this user's private folder: the image is gone, the shown keys too.
    std::string key_folder = W().root + "/run/vardo/KEY";
    EXPECT_TRUE(fs::exists(key_folder + "/notes.dat"));
    EXPECT_FALSE(fs::exists(key_folder + "/serial.txt"));
    struct stat info {};
    ASSERT_EQ(stat(key_folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const auto& entry : fs::directory_iterator(W().root + "/run/vardo"))
        EXPECT_EQ(entry.path().filename().string().rfind("tmp.data", 0), std::string::npos) << entry.path();
    fs::remove(key_folder + "/notes.dat");

    // Without a private partition the text says so.
    WriteDeviceFlash(W().devsim, 0, vd::firmware::build_mbr({{"boot", "DISK", 0x800, 0x100}}));
    SetRunLog("");
    ASSERT_TRUE(RunAndWait());
    EXPECT_NE(RunLog().find("Can not find private partition"), std::string::npos) << RunLog();
}

TEST_F(RunnerInMainWindow, RunFailuresEndWithTheirRunLogLinesAndTheProgramGoesOn) {
    AttachAndConnect("fel");
    // No case selected (the run button keeps the state the last case gave it).
    SelectCase("ReadFlash");
    CaseList()->SelectItem(-1, false, false);
    size_t reports = W().busy.size();
    UiDriver::Click(Pm()->FindControl("listbtn_run_now"));
    EXPECT_THAT(MessageTexts(), ::testing::ElementsAre(LanguageText(6)));
    EXPECT_EQ(W().busy.size(), reports) << "no run started";

    // Two devices on the bus.
    ReadFlashCase("0x0", "512", "");
    ASSERT_EQ(W().devsim.Control("plug mode=fel", "dev1").rfind("ok", 0), 0u);
    ASSERT_TRUE(W().devsim.WaitForSocket("dev1", true));
    SetRunLog("");
    ASSERT_TRUE(RunAndWait());
    EXPECT_NE(RunLog().find(LanguageText(12)), std::string::npos) << RunLog();
    EXPECT_EQ(RunLog().find(LanguageText(19)), std::string::npos) << "no library was run";
    // The runner follows every arrival, so dev1 became its device: connecting dev0 again brings it back.
    AttachAndConnect("fel");

    // A device in FEL and no firmware file.
    Pm()->FindControl("main_firmware_edit")->SetText("/nonexistent/demo.img");
    SetRunLog("");
    ASSERT_TRUE(RunAndWait());
    EXPECT_NE(RunLog().find(LanguageText(16)), std::string::npos) << RunLog();
    EXPECT_NE(RunLog().find("/nonexistent/demo.img"), std::string::npos) << RunLog();
    EXPECT_EQ(RunLog().find(LanguageText(19)), std::string::npos) << "no library was run";
    EXPECT_NE(W().devsim.Control("status").find("mode 1"), std::string::npos) << "the device stays in FEL";

    // A device whose state cannot be read.
    AttachAndConnect("fes");
    ASSERT_EQ(W().devsim.Control("fault refuse-open").rfind("ok", 0), 0u);
    SetRunLog("");
    ASSERT_TRUE(RunAndWait());
    W().devsim.Control("clear-faults");
    EXPECT_NE(RunLog().find(FillText(LanguageText(13), "sim:dev0")), std::string::npos) << RunLog();
    EXPECT_EQ(RunLog().find(LanguageText(19)), std::string::npos) << "no library was run";
    EXPECT_TRUE(IsWindow(W().window->GetHWND()));
}

TEST_F(RunnerInMainWindow, ACaseIsAddedModifiedAndRemovedOnDiskThroughTheCaseMenu) {
    std::string source = W().root + "/new-case/";
    fs::create_directories(source);
    fs::copy_file(All() + "VardoFlashRW.so", source + "MyReader.so", fs::copy_options::overwrite_existing);
    WriteFile(source + "MyCase.ini", "[start_address]\nname=起始地址\nvalue=0x20\n");

    // A right click over the case list opens the menu.
    UiDriver::RightClick(CaseList());
    HWND menu_window = nullptr;
    CPaintManagerUI* menu = CaseMenu(&menu_window);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(IsWindowVisible(menu_window));
    bool done = false;
    win_script::QueueFilePath(source + "MyReader.so");
    win_script::QueueFilePath(source + "MyCase.ini");
    DriveAddDialog("MyCase", &done);
    UiDriver::Click(menu->FindControl("menu_Add"));
    ASSERT_TRUE(Pump([&] { return done && !FindWindow("UIMainFrame", nullptr); }, 10000));
    EXPECT_FALSE(IsWindowVisible(menu_window));
    EXPECT_THAT(MessageTexts(), ::testing::Contains("添加成功！"));
    EXPECT_THAT(MessageTexts(), ::testing::Not(::testing::Contains(LanguageText(7)))) << "vdcompress loads";
    EXPECT_EQ(IniValue(All() + "Config.ini", "MyCase", "dllpath"), "MyReader.so");
    EXPECT_EQ(ReadFile(All() + "MyCase.ini"), ReadFile(source + "MyCase.ini"));
    EXPECT_EQ(ReadFile(All() + "MyReader.so"), ReadFile(source + "MyReader.so"));
    ASSERT_EQ(CaseList()->GetCount(), 4);

    // Modify: the same case under a new name, through the menu's third item.
    win_script::Enable(true);
    SelectCase("MyCase");
    ASSERT_NE(Property("start_address"), nullptr);
    EXPECT_EQ(std::string(Property("start_address")->GetText()), "0x20");
    UiDriver::RightClick(CaseList());
    done = false;
    DriveRenameDialog("MyReader.so", "MyCase2", &done);
    UiDriver::Click(menu->FindControl("menu_Revise"));
    ASSERT_TRUE(Pump([&] { return done && !FindWindow("UIMainFrame", nullptr); }, 10000));
    EXPECT_THAT(MessageTexts(), ::testing::Contains("保存成功！"));
    EXPECT_EQ(IniValue(All() + "Config.ini", "MyCase2", "dllpath"), "MyReader.so");
    EXPECT_EQ(IniValue(All() + "Config.ini", "MyCase", "casename"), "") << "the old section is gone";

    // Remove it through the second item.
    win_script::Enable(true);
    SelectCase("MyCase2");
    win_script::QueueMessageBoxAnswer(IDYES);
    UiDriver::RightClick(CaseList());
    UiDriver::Click(menu->FindControl("menu_Delete"));
    EXPECT_THAT(MessageTexts(), ::testing::ElementsAre("确定删除测试用例？", "移除成功！"));
    EXPECT_FALSE(fs::exists(All() + "MyReader.so"));
    EXPECT_EQ(IniValue(All() + "Config.ini", "MyCase2", "casename"), "");
    EXPECT_EQ(CaseList()->GetCount(), 3);
    EXPECT_TRUE(fs::exists(All() + "VardoFlashRW.so")) << "the other cases' libraries stay";
}

}  // namespace
}  // namespace runnertest
