#pragma once
// The whole program in the test process: a private program directory with the real modules and the
// probe plug-in, vardo-devsim serving "dev0" (attached) and "dev1" (detached), scripted boxes and
// dialogs, and the real main window. Made once per process; tests run on its UI thread.
#include <functional>
#include <string>

#include "devsim_fixture.h"
#include "fake_adb_server.h"
#include "main_window.h"
#include "probe/probe_plugin.h"
#include "ui/kit.h"

namespace vd::test {

class MainWindowEnvironment {
  public:
    // The environment of this process, started on first use; Error() tells why it failed.
    static MainWindowEnvironment& Get();
    // Stops the simulator of a started environment (nothing when none was started).
    static void Shutdown();
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }

    vardodebug::CVardoMainWnd* Window() const { return window_; }
    HWND Hwnd() const { return hwnd_; }
    DuiLib::CPaintManagerUI* Pm() const { return pm_; }
    ProbeState* Probe() const { return probe_; }
    DevsimProcess& Devsim() { return devsim_; }
    FakeAdbServer& Adb() { return adb_; }
    // Chooses a target type by its index in the target-type combo (raising its selection).
    void SelectTargetType(int index);
    const std::string& Root() const { return root_; }
    const std::string& ProgramDir() const { return programDir_; }
    std::string SettingsPath() const { return programDir_ + "/config/global.ini"; }
    const std::string& SavedFirmware() const { return savedFirmware_; }

    // Pumps the UI thread's messages until `done` (at most `timeoutMs`).
    static bool Pump(const std::function<bool()>& done, int timeoutMs = 8000);
    DuiLib::CControlUI* Control(const char* name) const { return pm_->FindControl(name); }
    std::string Text(const char* name) const;
    int DeviceCount() const;
    std::string ShownDevice() const;

    // Attach or detach a simulated device (and wait for the simulator to have done it).
    bool Plug(const std::string& device, const char* mode = "fel");
    bool Unplug(const std::string& device);
    // Back to the state every test starts from: not connected, nobody busy, only dev0 attached in FEL.
    bool Reset();

  private:
    MainWindowEnvironment() = default;
    static MainWindowEnvironment*& Instance();
    bool Start();

    bool ok_ = false;
    std::string error_;
    DevsimProcess devsim_;
    FakeAdbServer adb_;
    std::string root_, programDir_, savedFirmware_;
    vardodebug::CVardoMainWnd* window_ = nullptr;
    HWND hwnd_ = nullptr;
    DuiLib::CPaintManagerUI* pm_ = nullptr;
    ProbeState* probe_ = nullptr;
};

}  // namespace vd::test
