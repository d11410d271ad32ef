/*
 * Builds one real main window per process and returns it to a known state between tests. Get()
 * runs Start() on first use, which sets up folders and settings, then the simulator and the adb
 * server, and only then the modules and the window, so that start-up already finds its devices.
 * Waiting goes through Pump(), which dispatches messages until a condition holds; Reset() relies
 * on it to bring the window and the simulated devices back in step.
 */
#include "main_window_fixture.h"

#include <filesystem>

#include "app.h"
#include "main_messages.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/win_dialogs.h"
#include "program_dir.h"

namespace vd::test {

using namespace DuiLib;

namespace {
// One ready and one offline device, so the adb list has something to leave out: a count of 1 means
// SER123 alone.
const char kAdbDevices[] = "SER123\tdevice\nSER456\toffline\n";
}

void MainWindowEnvironment::SelectTargetType(int index) {
    auto* types = dynamic_cast<CComboUI*>(Control("combo_connect_target_type"));
    if (types) types->SelectItem(index, false, true);
}

// Returned by reference so that Get() can fill the pointer in, while Shutdown() can read it
// without starting anything.
MainWindowEnvironment*& MainWindowEnvironment::Instance() {
    static MainWindowEnvironment* environment = nullptr;
    return environment;
}

MainWindowEnvironment& MainWindowEnvironment::Get() {
    MainWindowEnvironment*& e = Instance();
    if (!e) {
        e = new MainWindowEnvironment;  // lives to the end of the process, as the program's modules do
        // A failed start is kept, not retried: later calls return the same object with ok_ false
        // and its error.
        e->ok_ = e->Start();
    }
    return *e;
}

void MainWindowEnvironment::Shutdown() {
    if (MainWindowEnvironment* e = Instance()) e->devsim_.Stop();
}

bool MainWindowEnvironment::Start() {
    root_ = MakePrivateTempDir("mainwnd");
    // The comma expression stores the message and yields false; the failures below use the same
    // form.
    if (root_.empty()) return error_ = "no temporary folder", false;
    IsolateEnvironment(root_);
    programDir_ = root_ + "/bin";
    std::string probe = BuiltProgramDir() + "/test-modules/mainprogram/VdProbePlugin";
    if (!MakeProgramDir(programDir_, {probe}, &error_)) return false;
    savedFirmware_ = BuiltProgramDir() + "/firmware/demo.img";
    // Settings of our own: only the saved firmware, every other key missing (so its default holds).
    std::filesystem::remove(SettingsPath());
    vd_ini_write_string("global", "firmfilepath", savedFirmware_.c_str(), SettingsPath().c_str());
    vd_set_program_dir(programDir_.c_str());

    DevsimOptions options;
    options.names = {"dev0", "dev1"};
    if (!devsim_.Start(options, &error_)) return false;
    // Two attached devices are refused with a message and an empty list, so dev1 has to leave
    // before the window exists.
    if (!Unplug("dev1")) return error_ = "dev1 does not leave the bus", false;

    if (!adb_.Start()) return error_ = "no fake adb server", false;
    adb_.SetDevices(kAdbDevices);
    // The port is known only after Start(), and the variable must be set before anything asks for
    // adb devices.
    setenv("ANDROID_ADB_SERVER_PORT", std::to_string(adb_.Port()).c_str(), 1);

    // Comes before the modules and the window because start-up itself raises a question box, which
    // needs a scripted answer.
    win_script::Enable(true);
    if (!vardodebug::LoadProgramModules()) return error_ = "the modules do not load", false;
    window_ = vardodebug::CreateMainWindow();
    if (!window_) return error_ = "no main window", false;
    hwnd_ = window_->GetHWND();
    pm_ = window_->GetPaintManager();
    void* module = vd_module_load((programDir_ + "/plugins/VdProbePlugin/VdProbePlugin.so").c_str());
    auto state = module ? reinterpret_cast<ProbeStateFn>(vd_module_symbol(module, "ProbeGetState")) : nullptr;
    probe_ = state ? state() : nullptr;
    if (!probe_) return error_ = "the probe plug-in is not loaded", false;
    // The list fills while messages are dispatched. On a timeout the right-hand side records the
    // error and yields false.
    return Pump([this] { return DeviceCount() == 1; }) || (error_ = "dev0 is not listed", false);
}

bool MainWindowEnvironment::Pump(const std::function<bool()>& done, int timeoutMs) {
    return PumpMessagesUntil(done, timeoutMs);
}

std::string MainWindowEnvironment::Text(const char* name) const {
    CControlUI* control = Control(name);
    return control ? std::string(control->GetText()) : "<missing>";
}

int MainWindowEnvironment::DeviceCount() const {
    auto* combo = dynamic_cast<CComboUI*>(Control("combo_connect_target_device"));
    return combo ? combo->GetCount() : -1;
}

std::string MainWindowEnvironment::ShownDevice() const {
    return Text("combo_connect_target_device");
}

bool MainWindowEnvironment::Plug(const std::string& device, const char* mode) {
    std::string answer = devsim_.Control(std::string("plug mode=") + mode, device);
    return answer.rfind("ok", 0) == 0 && devsim_.WaitForSocket(device, true);
}

bool MainWindowEnvironment::Unplug(const std::string& device) {
    std::string answer = devsim_.Control("unplug", device);
    return answer.rfind("ok", 0) == 0 && devsim_.WaitForSocket(device, false);
}

// Busy names go first, since a busy plug-in holds back a device removal; then the connection ends,
// and then lists and devices are restored.
bool MainWindowEnvironment::Reset() {
    for (const char* name : {"Probe", "A", "B", "FuncExecute"})
        ::SendMessage(hwnd_, UM_BUSY_STATE, 0, reinterpret_cast<LPARAM>(name));
    if (window_->Connected()) {
        ::SendMessage(hwnd_, vardodebug::UM_DISCONNECT_DEVICE, 0, 0);
        if (!Pump([this] { return !window_->Connected(); })) return false;
    }
    adb_.SetDevices(kAdbDevices);
    if (window_->TargetTypeValue() != vardodebug::kTargetFex) SelectTargetType(vardodebug::kTargetFex);
    devsim_.Control("unplug", "dev1");
    devsim_.WaitForSocket("dev1", false);
    // A dev0 reporting mode 2 is unplugged, so that the next line can plug it in again in the
    // default "fel" mode.
    if (devsim_.Control("status", "dev0").find("\nmode 2") != std::string::npos) Unplug("dev0");
    if (!devsim_.WaitForSocket("dev0", true, 0)) Plug("dev0");
    return Pump([this] { return DeviceCount() == 1 && ShownDevice() == "sim:dev0"; });
}

}  // namespace vd::test
