// The main window with the real modules, the probe plug-in and vardo-devsim, driven as a user
// would: its start-up, connecting and disconnecting, device removal, two devices, busy plug-ins,
// the menus and their settings, the firmware browse, the plug-ins' marshalled calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "debug_log.h"
#include "help_info_wnd.h"
#include "main_messages.h"
#include "main_window_fixture.h"
#include "menu/menu.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/win_dialogs.h"
#include "program_dir.h"
#include "ui/driver.h"

namespace vardodebug {
namespace {

using namespace DuiLib;
using vd::test::MainWindowEnvironment;

// Stops the simulator when the tests are over (the window and the modules go with the process).
class StopSimulatorAtExit : public ::testing::Environment {
  public:
    void TearDown() override { MainWindowEnvironment::Shutdown(); }
};
// The constant exists for its initializer, which registers the environment before main() runs the
// tests. GoogleTest takes ownership of the object and deletes it.
const ::testing::Environment* const kStopSimulator =
    ::testing::AddGlobalTestEnvironment(new StopSimulatorAtExit);

// The tests share one window, one simulator and one settings file. SetUp() resets the connection,
// the busy names and the devices, but recorded lists such as boxes, events and opened documents
// keep growing, and written settings stay, so a test compares with a count taken beforehand or
// looks at the last entry.
class MainWindowTest : public ::testing::Test {
  protected:
    // The first test to get here starts the environment. A failed assertion in SetUp() skips the
    // test body, so a broken start shows up in each test with its reason instead of a crash on a
    // null window.
    void SetUp() override {
        ASSERT_TRUE(env().Ok()) << env().Error();
        ASSERT_TRUE(env().Reset());
        // Counted after Reset(), so that a box raised while resetting is not taken for one of the
        // test's own.
        boxesBefore_ = win_script::MessageBoxes().size();
    }
    static MainWindowEnvironment& env() { return MainWindowEnvironment::Get(); }
    static bool Pump(const std::function<bool()>& done, int ms = 8000) {
        return MainWindowEnvironment::Pump(done, ms);
    }
    static void Click(const char* name) { UiDriver::Click(env().Control(name)); }
    // The message boxes raised since the test began.
    std::vector<ScriptedMessageBox> NewBoxes() const {
        auto boxes = win_script::MessageBoxes();
        return std::vector<ScriptedMessageBox>(boxes.begin() + static_cast<long>(boxesBefore_), boxes.end());
    }
    // The count is the total since the test began, not the number of further boxes: a test
    // expecting a second box waits for 2.
    bool WaitForBoxes(size_t count) {
        return Pump([&] { return NewBoxes().size() >= count; });
    }
    // The value is alpha, red, green, blue from the top byte down: 0xFF00FF00 is opaque green,
    // 0xFFFFFFFF opaque white.
    static DWORD StatusColour() {
        return dynamic_cast<CLabelUI*>(env().Control("main_device_status"))->GetTextColor();
    }
    static bool Enabled(const char* name) { return env().Control(name)->IsEnabled(); }
    // `def` comes back when the key is missing, so passing -1 tells a key never written from a
    // stored 0 or 1.
    static int Setting(const char* key, int def) {
        return vd_ini_get_int("global", key, def, env().SettingsPath().c_str());
    }
    // The click only begins the connection; it counts as made once the window reports it while
    // messages are pumped.
    bool Connect() {
        Click("main_connect_button_device");
        return Pump([] { return env().Window()->Connected(); });
    }
    size_t boxesBefore_ = 0;
};

TEST_F(MainWindowTest, StartsWithItsTextsTheFexTypeTheListedDeviceAndTheSavedFirmware) {
    EXPECT_EQ(env().Text("main_connect_button_device"), "Connect");
    EXPECT_EQ(env().Text("main_lb_target_device"), "Device");
    EXPECT_EQ(env().Text("main_editbar_button_file"), "File");
    auto* types = dynamic_cast<CComboUI*>(env().Control("combo_connect_target_type"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->GetCount(), 3);
    // Entry 0 is hidden, so FEX at index 1 is the first type a user can pick. The kTarget values
    // serve as combo indexes too, which is how SelectTargetType() is called.
    EXPECT_EQ(types->GetCurSel(), 1);
    EXPECT_FALSE(types->GetItemAt(0)->IsVisible());
    EXPECT_EQ(env().Text("combo_connect_target_type_fex"), "FEX");
    EXPECT_EQ(env().Text("combo_connect_target_type_adb"), "adb");
    EXPECT_EQ(env().Window()->TargetTypeValue(), kTargetFex);
    EXPECT_EQ(env().ShownDevice(), "sim:dev0");
    // The saved firmware is the edit's text; the hint only stands in for an empty edit.
    EXPECT_EQ(env().Text("main_firmware_edit"), env().SavedFirmware());
    EXPECT_FALSE(env().Control("main_firmware_hint")->IsVisible());
    EXPECT_TRUE(env().Control("property_pan")->IsVisible());
    // The plug-in was started once, before the window registered its own device handler.
    EXPECT_EQ(env().Probe()->init_calls, 1);
    EXPECT_GE(env().Probe()->resource_tab_index, 0);
    // No device rule is installed here: the question was asked and answered No.
    bool asked = false;
    // Searches the boxes of the whole process rather than NewBoxes(), because the question came up
    // during start-up, before SetUp() took its count.
    for (const auto& box : win_script::MessageBoxes())
        asked |= box.caption == "Tip" && box.text.find("Install") != std::string::npos;
    EXPECT_TRUE(asked);
    // Esc does nothing.
    SendMessage(env().Hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    // The condition never holds, so this just dispatches messages for 200 ms, time enough for a
    // close set off by the key to take effect before the check.
    Pump([] { return false; }, 200);
    EXPECT_TRUE(IsWindow(env().Hwnd()));
}

TEST_F(MainWindowTest, BareLayoutAreasDragTheWindowAndControlsDoNot) {
    // Asks for the hit-test code at `dx` pixels from the control's left edge, half way down.
    // WM_NCHITTEST carries screen coordinates, hence the conversion from client ones.
    auto hit = [](CControlUI* control, int dx) {
        UiDriver::CenterOf(control);  // lays the window out first
        const RECT& rc = control->GetPos();
        POINT pt{rc.left + dx, (rc.top + rc.bottom) / 2};
        ClientToScreen(env().Hwnd(), &pt);
        return SendMessage(env().Hwnd(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    };
    CControlUI* help = env().Control("main_editbar_button_help");
    EXPECT_EQ(hit(help, 10), HTCLIENT);
    // The point lies 40 pixels past the button's right edge, still at the button's height.
    EXPECT_EQ(hit(help, help->GetWidth() + 40), HTCAPTION);  // the empty title bar beside it

    // The skin's size box: the edges and corners resize the window, whatever lies beneath.
    auto hitClient = [](int x, int y) {
        // Takes plain client coordinates, as the points on the window's border belong to no
        // particular control.
        POINT pt{x, y};
        ClientToScreen(env().Hwnd(), &pt);
        return SendMessage(env().Hwnd(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    };
    RECT rc{};
    GetClientRect(env().Hwnd(), &rc);
    int midX = (rc.left + rc.right) / 2, midY = (rc.top + rc.bottom) / 2;
    EXPECT_EQ(hitClient(rc.left + 1, midY), HTLEFT);
    // The right side of a client rectangle is exclusive: with a width of 800 the last pixel is
    // 799, and right - 2 gives 798, one pixel inside it, mirroring left + 1 on the other side.
    EXPECT_EQ(hitClient(rc.right - 2, midY), HTRIGHT);
    EXPECT_EQ(hitClient(midX, rc.top + 1), HTTOP);
    // This point lies on the right and the bottom edge at once; the corner must win over either.
    EXPECT_EQ(hitClient(rc.right - 2, rc.bottom - 2), HTBOTTOMRIGHT);
}

TEST_F(MainWindowTest, ConnectingAFelDeviceAnnouncesItAndLocksTheChoice) {
    ASSERT_TRUE(Connect());
    EXPECT_EQ(env().Text("main_device_status"), "FEX Online");
    EXPECT_EQ(StatusColour(), 0xFF00FF00u);
    EXPECT_EQ(env().Text("main_connect_button_device"), "Disconnect");
    EXPECT_FALSE(Enabled("combo_connect_target_type"));
    EXPECT_FALSE(Enabled("combo_connect_target_device"));
    EXPECT_EQ(env().Window()->DeviceName(), "sim:dev0");
    ASSERT_FALSE(env().Probe()->events.empty());
    // The log may hold events from earlier tests, so only the newest entry is looked at.
    EXPECT_EQ(env().Probe()->events.back(), USB_EVENT_PLUGIN_FEL);
    EXPECT_EQ(env().Probe()->event_names.back(), "sim:dev0");

    // The picture of the connected window, kept in the build folder.
    std::string folder = vd::test::BuiltProgramDir() + "/../test-output/mainprogram";
    std::filesystem::create_directories(folder);
    std::string png = folder + "/main-connected.png";
    ASSERT_TRUE(env().Pm()->SaveToPng(png.c_str()));
    // A PNG file begins with the byte 0x89 followed by the letters PNG, so the three characters
    // from offset 1 identify it.
    EXPECT_EQ(vd::test::ReadFile(png).substr(1, 3), "PNG");

    // The same button disconnects, without asking the device anything.
    Click("main_connect_button_device");
    ASSERT_TRUE(Pump([] { return !env().Window()->Connected(); }));
    EXPECT_EQ(env().Text("main_device_status"), "Offline");
    EXPECT_EQ(StatusColour(), 0xFFFFFFFFu);
    EXPECT_EQ(env().Text("main_connect_button_device"), "Connect");
    EXPECT_TRUE(Enabled("combo_connect_target_type"));
    EXPECT_TRUE(Enabled("combo_connect_target_device"));
    // The list is empty right after disconnecting although dev0 is still attached. Reset() waits
    // for it to be listed again before the next test.
    EXPECT_EQ(env().DeviceCount(), 0);
    EXPECT_EQ(env().Probe()->events.back(), USB_EVENT_PLUGOUT);
    // The plug-out event still carries the device's name, so a plug-in can tell which device went.
    EXPECT_EQ(env().Probe()->event_names.back(), "sim:dev0");
    EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(MainWindowTest, ConnectingAnFesDeviceAnnouncesEventSixWithItsHardwareId) {
    // The mode is given when plugging in, so dev0 has to leave the bus before it can come back as
    // a FES device. The hardware id is set in between, ready for the moment it is attached.
    ASSERT_TRUE(env().Unplug("dev0"));
    env().Devsim().Control("set hardware-id 0x1719", "dev0");
    ASSERT_TRUE(env().Plug("dev0", "fes"));
    ASSERT_TRUE(Pump([] { return env().DeviceCount() == 1; }));
    ASSERT_TRUE(Connect());
    EXPECT_EQ(env().Text("main_device_status"), "FEX Online");
    EXPECT_EQ(env().Probe()->events.back(), USB_EVENT_PLUGIN_FES);
    // The id set in the simulator above must reach the plug-in unchanged along with the event.
    EXPECT_EQ(env().Probe()->event_hardware_ids.back(), 0x1719u);
}

TEST_F(MainWindowTest, AnAdbDeviceIsListedWhenReadyAndConnectsWithoutAnyQuery) {
    env().SelectTargetType(kTargetAdb);
    ASSERT_EQ(env().Window()->TargetTypeValue(), kTargetAdb);
    // Checked without pumping first, so choosing the type must itself have filled the list.
    ASSERT_EQ(env().DeviceCount(), 1);  // the offline one is not offered
    EXPECT_EQ(env().ShownDevice(), "SER123");
    // The length of dev0's transcript before connecting. If it is the same afterwards, the
    // simulator recorded no new traffic for that device.
    size_t verifies = env().Devsim().Transcript("dev0").size();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(env().Text("main_device_status"), "ADB Online");
    EXPECT_EQ(StatusColour(), 0xFF00FF00u);
    EXPECT_FALSE(Enabled("combo_connect_target_type"));
    // An adb device is announced with the plain plug-in event, not with the FEL or FES one.
    EXPECT_EQ(env().Probe()->events.back(), USB_EVENT_PLUGIN);
    EXPECT_EQ(env().Probe()->event_names.back(), "SER123");
    EXPECT_EQ(env().Window()->DeviceName(), "SER123");
    EXPECT_EQ(env().Devsim().Transcript("dev0").size(), verifies);  // no FEX device was asked
    Click("main_connect_button_device");
    ASSERT_TRUE(Pump([] { return !env().Window()->Connected(); }));
    EXPECT_EQ(env().Probe()->events.back(), USB_EVENT_PLUGOUT);
    EXPECT_EQ(env().Probe()->event_names.back(), "SER123");
}

TEST_F(MainWindowTest, WithoutAReadyAdbDeviceConnectingIsRefused) {
    // Set before the type is selected, since the selection reads the list. The device is present
    // but unauthorized, which counts as not ready just as offline does.
    env().Adb().SetDevices("SER456\tunauthorized\n");
    env().SelectTargetType(kTargetAdb);
    ASSERT_EQ(env().DeviceCount(), 0);
    Click("main_connect_button_device");
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(NewBoxes()[0].caption, "WARNING");
    EXPECT_FALSE(env().Window()->Connected());
}

TEST_F(MainWindowTest, RemovingTheConnectedDeviceDisconnectsIt) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(env().Unplug("dev0"));
    // Unplug() waits for the simulator only; the window finds out while its messages are pumped.
    ASSERT_TRUE(Pump([] { return !env().Window()->Connected(); }));
    EXPECT_EQ(env().Text("main_device_status"), "Offline");
    EXPECT_EQ(StatusColour(), 0xFFFFFFFFu);
    EXPECT_TRUE(Enabled("combo_connect_target_device"));
    EXPECT_EQ(env().DeviceCount(), 0);
    EXPECT_EQ(env().Probe()->events.back(), USB_EVENT_PLUGOUT);
    // Coming back it is listed again.
    ASSERT_TRUE(env().Plug("dev0"));
    EXPECT_TRUE(Pump([] { return env().DeviceCount() == 1; }));
}

TEST_F(MainWindowTest, TwoDevicesAreRefusedWithAMessageAndTheProgramGoesOn) {
    ASSERT_TRUE(env().Plug("dev1"));
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(NewBoxes()[0].caption, "error");
    EXPECT_NE(NewBoxes()[0].text.find("More than one device"), std::string::npos);
    // Neither device is offered while both are attached, so the user cannot connect to the wrong
    // one.
    EXPECT_EQ(env().DeviceCount(), 0);
    // Connecting now is refused too.
    Click("main_connect_button_device");
    ASSERT_TRUE(WaitForBoxes(2));
    EXPECT_EQ(NewBoxes()[1].caption, "错误");
    EXPECT_FALSE(env().Window()->Connected());
    ASSERT_TRUE(env().Unplug("dev1"));
    // Once a single device is left it is listed without any action by the user.
    EXPECT_TRUE(Pump([] { return env().DeviceCount() == 1; }));
}

TEST_F(MainWindowTest, BusyPluginsLockTheDeviceControlsUntilTheLastIsIdle) {
    const char* controls[] = {"main_connect_button_device", "combo_connect_target_type",
                              "combo_connect_target_device", "main_firmware_button_select"};
    // True only when all four controls are in the given state. With some locked and some not, both
    // all(true) and all(false) are false, so a partial change fails either check.
    auto all = [&](bool enabled) {
        for (const char* name : controls)
            if (Enabled(name) != enabled) return false;
        return true;
    };
    size_t reports = env().Probe()->busy_reports.size();
    // wParam is 1 for busy and 0 for idle, lParam the plug-in's name. SendMessage returns after
    // the window has handled the report, so the controls can be checked at once. The busy names go
    // from A to A and B, then B, then none.
    SendMessage(env().Hwnd(), UM_BUSY_STATE, 1, reinterpret_cast<LPARAM>("A"));
    EXPECT_TRUE(all(false));
    SendMessage(env().Hwnd(), UM_BUSY_STATE, 1, reinterpret_cast<LPARAM>("B"));
    SendMessage(env().Hwnd(), UM_BUSY_STATE, 0, reinterpret_cast<LPARAM>("A"));
    EXPECT_TRUE(all(false));  // B is still busy
    SendMessage(env().Hwnd(), UM_BUSY_STATE, 0, reinterpret_cast<LPARAM>("B"));
    EXPECT_TRUE(all(true));
    // The plug-ins see each report after the window has locked or unlocked its controls.
    auto& seen = env().Probe()->busy_reports;
    // Two busy and two idle reports were sent: the entry at `reports` is A becoming busy, the one
    // at `reports` + 3 is B becoming idle.
    ASSERT_EQ(seen.size(), reports + 4);
    EXPECT_EQ(seen[reports].name, "A");
    EXPECT_FALSE(seen[reports].connect_enabled);
    EXPECT_TRUE(seen[reports + 3].connect_enabled);
}

TEST_F(MainWindowTest, ARemovalWhileAPluginIsBusyWaitsForItToBeIdle) {
    ASSERT_TRUE(Connect());
    SendMessage(env().Hwnd(), UM_BUSY_STATE, 1, reinterpret_cast<LPARAM>("A"));
    ASSERT_TRUE(env().Unplug("dev0"));
    // Gives a premature disconnect 700 ms to show itself; without the wait the next check would
    // pass simply because nothing had been handled yet.
    Pump([] { return false; }, 700);
    // The window stays connected although the device has already left the bus: the removal is held
    // back, not lost, and takes effect after the idle report below.
    EXPECT_TRUE(env().Window()->Connected());
    EXPECT_EQ(env().Text("main_device_status"), "FEX Online");
    SendMessage(env().Hwnd(), UM_BUSY_STATE, 0, reinterpret_cast<LPARAM>("A"));
    EXPECT_TRUE(Pump([] { return !env().Window()->Connected(); }));
    EXPECT_EQ(env().Text("main_device_status"), "Offline");
}

// The newest open menu window whose manager holds `name`, or NULL.
CPaintManagerUI* MenuHolding(const char* name) {
    // Open menus register as receivers in the order they open, so the reverse walk reaches a
    // sub-menu before its parent. The cast passes over receivers that are not menu windows.
    auto receivers = menu::ContextMenuObserver().Receivers();
    for (auto it = receivers.rbegin(); it != receivers.rend(); ++it)
        if (auto* m = dynamic_cast<menu::CMenuWnd*>(*it))
            if (m->GetPaintManager()->FindControl(name)) return m->GetPaintManager();
    return nullptr;
}

// Menu windows are receivers while they are open, so an empty list means that all of them have
// closed.
bool NoMenus() {
    return menu::ContextMenuObserver().Receivers().empty();
}

TEST_F(MainWindowTest, MenuCheckBoxesShowAndWriteTheSettings) {
    Click("main_editbar_button_tool");
    CPaintManagerUI* menu = MenuHolding("menu_tool_showproppan_btn");
    ASSERT_NE(menu, nullptr);
    auto* pane = dynamic_cast<COptionUI*>(menu->FindControl("menu_tool_showproppan_btn"));
    EXPECT_TRUE(pane->IsSelected());  // the key is missing: shown
    UiDriver::Click(pane);
    // The default of -1 proves that the 0 was really written to the file, and that this happened
    // during the click.
    EXPECT_EQ(Setting("showproppan", -1), 0);
    EXPECT_FALSE(env().Control("property_pan")->IsVisible());
    // Clicking a check box leaves its menu open, which is why `pane` and `menu` can still be used
    // here and further down.
    UiDriver::Click(pane);
    EXPECT_EQ(Setting("showproppan", -1), 1);
    EXPECT_TRUE(env().Control("property_pan")->IsVisible());

    // The device options live in a sub-menu, reported and set up when it opens.
    UiDriver::Click(menu->FindControl("menu_tool_device_options"));
    CPaintManagerUI* sub = nullptr;
    // The assignment keeps the manager that was found. Requiring it to differ from `menu` makes
    // sure the option sits in a window of its own, not in the parent menu.
    ASSERT_TRUE(Pump([&] { return (sub = MenuHolding("menu_config_adbjumptofel_option")) && sub != menu; }));
    auto* fel = dynamic_cast<COptionUI*>(sub->FindControl("menu_config_feljumptouboot_option"));
    ASSERT_NE(fel, nullptr);
    EXPECT_FALSE(fel->IsSelected());
    UiDriver::Click(fel);
    EXPECT_EQ(Setting("felautojumpuboot", -1), 1);
    // Still -1, the value for a missing key: changing one option must not write the other.
    EXPECT_EQ(Setting("adbautojumpfel", -1), -1);  // untouched
    UiDriver::Click(sub->FindControl("menu_config_adbjumptofel_option"));
    EXPECT_EQ(Setting("adbautojumpfel", -1), 1);

    // The debug output viewer opens the debugger sink's log file, and closes the menus.
    UiDriver::Click(menu->FindControl("menu_help_debug"));
    ASSERT_TRUE(Pump([] { return !win_script::OpenedDocuments().empty(); }));
    EXPECT_EQ(win_script::OpenedDocuments().back(), DebugLogPath());
    EXPECT_TRUE(Pump(NoMenus));

    // A new menu reads the file anew.
    Click("main_editbar_button_tool");
    ASSERT_NE(MenuHolding("menu_tool_showproppan_btn"), nullptr);
    // Closes the menu without choosing an entry, so that no setting changes and no menu is left
    // open for the next test.
    menu::ContextMenuObserver().BroadcastBackward(
        menu::ContextMenuParam{menu::ContextMenuParam::kCloseAll, nullptr});
    EXPECT_TRUE(Pump(NoMenus));
}

struct AboutSeen {
    std::string title;
    bool shown = false;
};
// A timer callback gets no user data, so the result travels through a global.
AboutSeen g_about;

// Runs every 50 ms until the about box exists. An early call finds no window and returns with the
// timer still going, so the test does not depend on how long the box takes to open.
void CloseAboutBox(HWND, UINT, UINT_PTR id, DWORD) {
    HWND about = FindWindow("MyAppWnd", nullptr);
    if (!about) return;
    // A timer made without a window gets its id from the system, and the callback receives that
    // id. Stopping it here means Enter is posted just once.
    KillTimer(nullptr, id);
    g_about.shown = true;
    // Enter in the box closes it.
    PostMessage(about, WM_KEYDOWN, VK_RETURN, 0);
}

TEST_F(MainWindowTest, HelpMenuOpensTheDocumentAndTheAboutBox) {
    EXPECT_EQ(CHelpInfoWnd::TitleText(), "<b>调试工具 v1.1.0</b>");
    Click("main_editbar_button_help");
    CPaintManagerUI* menu = MenuHolding("menu_help_doc");
    ASSERT_NE(menu, nullptr);
    size_t opened = win_script::OpenedDocuments().size();
    UiDriver::Click(menu->FindControl("menu_help_doc"));
    ASSERT_TRUE(Pump([&] { return win_script::OpenedDocuments().size() > opened; }));
    EXPECT_EQ(win_script::OpenedDocuments().back(), env().ProgramDir() + "/VardoDebug-help.pdf");
    ASSERT_TRUE(Pump(NoMenus));

    Click("main_editbar_button_help");
    menu = MenuHolding("menu_help_info");
    ASSERT_NE(menu, nullptr);
    // Started before the click, so that the box gets closed even if the click does not return
    // while the box is open.
    SetTimer(nullptr, 0, 50, &CloseAboutBox);
    UiDriver::Click(menu->FindControl("menu_help_info"));
    // `shown` is needed because the absence of the window alone would also hold before the box had
    // ever opened.
    EXPECT_TRUE(Pump([] { return g_about.shown && !FindWindow("MyAppWnd", nullptr); }));
    EXPECT_TRUE(IsWindow(env().Hwnd()));
}

TEST_F(MainWindowTest, FirmwareBrowseShowsAndSavesTheChosenImageAndRefusesBrokenPaths) {
    std::string before = env().Text("main_firmware_edit");
    // Answers are queued before the click, as the scripted dialog takes its path when the browse
    // button opens it.
    win_script::QueueFilePath("");  // cancelled
    Click("main_firmware_button_select");
    EXPECT_EQ(env().Text("main_firmware_edit"), before);
    ASSERT_FALSE(win_script::FileDialogs().empty());
    const ScriptedFileDialog dialog = win_script::FileDialogs().back();
    ASSERT_EQ(dialog.filters.size(), 2u);
    EXPECT_EQ(dialog.filters[0], (std::pair<std::string, std::string>{"Image File(*.img)", "*.img"}));
    EXPECT_EQ(dialog.defaultExt, "img");
    EXPECT_EQ(dialog.owner, env().Hwnd());

    std::string chosen = env().Root() + "/fw one.img";
    // The image is really created, and its name has a space in it, so the path must pass through
    // the edit and the settings file whole.
    std::ofstream(chosen) << "image";
    win_script::QueueFilePath(chosen);
    Click("main_firmware_button_select");
    EXPECT_EQ(env().Text("main_firmware_edit"), chosen);
    EXPECT_EQ(env().Window()->FirmwarePath(), chosen);
    char saved[1024] = "";
    // Read back from the file, not from the window, to show that the choice was saved as well as
    // displayed.
    vd_ini_get_string("global", "firmfilepath", "", saved, sizeof saved, env().SettingsPath().c_str());
    EXPECT_EQ(std::string(saved), chosen);

    // Written as it is, this path would split the ini entry in two: firmfilepath would end at
    // "bad", and the rest would become a line of its own, showproppan=0.img, changing another
    // setting.
    std::string broken = env().Root() + "/bad\nshowproppan=0.img";
    std::ofstream(broken) << "image";
    // The complete file is compared afterwards, so a change to any key is noticed, not just one to
    // the firmware path.
    std::string file = vd::test::ReadFile(env().SettingsPath());
    win_script::QueueFilePath(broken);
    Click("main_firmware_button_select");
    EXPECT_EQ(env().Text("main_firmware_edit"), chosen);
    EXPECT_EQ(vd::test::ReadFile(env().SettingsPath()), file);
    // One box for the three browses: neither the cancelled nor the accepted choice raised any.
    ASSERT_EQ(NewBoxes().size(), 1u);
    EXPECT_EQ(NewBoxes()[0].caption, "ERROR");
}

TEST_F(MainWindowTest, EveryMarshalledSlotWorksFromAPluginWorkerThread) {
    void* module = vd_module_load((env().ProgramDir() + "/plugins/VdProbePlugin/VdProbePlugin.so").c_str());
    auto start = reinterpret_cast<ProbeStartMarshalFn>(vd_module_symbol(module, "ProbeStartMarshal"));
    ASSERT_NE(start, nullptr);
    // Only starts the worker. Its calls are carried out on the UI thread, so this thread must go
    // on pumping messages; blocking here would leave the worker waiting.
    start();
    ASSERT_TRUE(Pump([] { return env().Probe()->marshal_done.load(); }, 15000));
    // Read only after marshal_done is set, when the worker has finished filling the results in.
    const ProbeMarshalResults& r = env().Probe()->marshal;
    EXPECT_TRUE(r.worker_thread);
    EXPECT_GE(r.add_workspace, 0);
    EXPECT_GE(r.append_tab, 0);
    EXPECT_NE(r.find_workspace, nullptr);
    EXPECT_NE(r.find_tab, nullptr);
    EXPECT_EQ(r.set_text, -2);
    EXPECT_GE(r.append_resource_tab, 0);
    EXPECT_NE(r.property_layout, nullptr);
    EXPECT_GE(r.append_property_item, 0);
    EXPECT_NE(r.find_property_value, nullptr);
    EXPECT_EQ(r.get_text, 2);
    EXPECT_EQ(r.text, "42");
    EXPECT_NE(r.find_layout, nullptr);
    // The text the worker wrote is also found in the main window's own control, not just in what
    // the slots returned.
    EXPECT_EQ(env().Text("probe_value"), "42");
}

// Last: it ends the message loop, as it ends the program.
TEST_F(MainWindowTest, ZzFileCloseEndsTheMessageLoopWithTheWindowStillThere) {
    Click("main_editbar_button_file");
    CPaintManagerUI* menu = MenuHolding("menu_file_close");
    ASSERT_NE(menu, nullptr);
    UiDriver::Click(menu->FindControl("menu_file_close"));
    MSG msg{};
    bool quit = false;
    // The filter admits WM_QUIT alone, and PM_REMOVE takes it off the queue, so the loop that was
    // told to end does not affect the pumping that follows.
    Pump([&] { return (quit = PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)); }, 3000);
    EXPECT_TRUE(quit);
    // wParam of WM_QUIT is the program's exit code, so closing from the menu ends with 0.
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(IsWindow(env().Hwnd()));
    // Lets the menu windows finish closing; the result is not checked, as the test is about the
    // loop and the window.
    Pump(NoMenus, 2000);
}

}  // namespace
}  // namespace vardodebug
