#pragma once
// The run of a test case: the device state kept from the binder's events, the gating of the run
// button, and the run thread that prepares the one attached device (a device in FEL is switched to
// FES and awaited), saves the case's property values and runs the case's library.
//
// Threads: UsbEvent, UpdateRunButton, Start, RequestStop and OnDeviceArrival run on the UI thread.
// The run thread works only on the RunRequest copied when the run was accepted and reaches the
// window only through HostUiInterface and synchronous messages to the main window.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "runner_texts.h"
#include "vd/device_command.h"
#include "vd/device_list.h"
#include "vd/host_ui.h"
#include "vd/plugin.h"

namespace runner {

// Sent by the run thread to the main window, seen by the runner's window-message hook on the UI
// thread: wParam non-zero enables the stop button, 0 disables it.
enum : UINT { UM_TESTCASE_STOP_STATE = 1127 };

// The name the runner reports busy and idle with.
#define RUNNER_NAME "FuncExecute"

struct HostTables {
    const HostUiInterface* ui = nullptr;
    const DeviceCommandInterface* command = nullptr;
    const DeviceListInterface* devices = nullptr;
    const ImageInterface* image = nullptr;
};

// Everything a run needs, taken on the UI thread when the run is accepted.
struct RunRequest {
    std::string case_name;
    std::string case_ini_path;
    std::string library_path;
    std::string firmware_path;
    // The "edit" rows of the case: (section name, value) to write into the property file.
    std::vector<std::pair<std::string, std::string>> property_values;
    bool stop_enable = false;
    std::string platform;  // written as "PlatForm" of config/global.ini with the values
    std::string global_ini_path;
};

class TestRun {
  public:
    TestRun(const HostTables& host, const RunnerTexts& texts) : host_(host), texts_(texts) {}
    TestRun(const TestRun&) = delete;
    TestRun& operator=(const TestRun&) = delete;

    // Set by the page (UI thread): the main window, the run log and the two buttons.
    HWND main_window = nullptr;
    VdUiControl* run_log = nullptr;
    std::function<void(bool)> enable_run_button;
    std::function<void(bool)> enable_stop_button;

    // The binder's device events; always 0.
    int UsbEvent(int event, const DeviceItem* item);
    // A device interface arrived (the main window's device-change broadcast).
    void OnDeviceArrival(const char* device_name);
    // Enables the run button when the state suits the selected stage: 1 enabled, 0 disabled, -1 for
    // a stage of "unknow".
    int UpdateRunButton(int state);
    int DeviceState() const { return state_.load(); }
    std::string CurrentDevice() const;
    void SetSelectedStage(const std::string& stage, int stop_enable);
    const std::string& SelectedStage() const { return stage_; }
    int SelectedStopFlag() const { return stop_enable_; }

    bool Busy() const { return busy_.load() != 0; }
    // Accepts a run: sets busy and starts the run thread. False when a run is in progress.
    bool Start(RunRequest request);
    void RequestStop();
    // Unloads the library of the last run (UI thread, never while a run is in progress).
    void ReleaseLastLibrary();

    // One run-log line (CR LF added), from any thread.
    void AppendRunLog(const std::string& line) const;
    // The ResultCallback's work, from any thread.
    int ShowResult(const void* data, int32_t length, const char* tab_name) const;

    // The re-attach wait, in 100 ms steps; exposed for tests.
    static constexpr int kReattachTimeoutMs = 15000;
    void ArmReattach();
    int WaitDeviceReattach();

  private:
    void RunTestCaseThread(const RunRequest& request);
    bool PrepareDevice(const RunRequest& request);
    int LoadPlugins(const RunRequest& request);
    void SavePropertyValues(const RunRequest& request) const;
    void SendBusy(bool busy) const;

    HostTables host_;
    const RunnerTexts& texts_;

    std::atomic<int> state_{USB_EVENT_PLUGOUT};
    std::atomic<int> busy_{0};
    std::atomic<int> armed_{0};
    std::atomic<int> seen_{0};

    mutable std::mutex device_lock_;  // protects current_device_
    std::string current_device_;

    std::string stage_;  // UI thread only
    int stop_enable_ = 0;

    std::mutex library_lock_;  // protects library_; held by the run thread while a library runs
    void* library_ = nullptr;
    std::atomic<const PluginInterface*> library_table_{nullptr};  // the table of library_

    // The run block of the current run: written by the run thread only (runs never overlap); the
    // texts it points at live here too.
    RunContext context_{};
    const char* const rw_type_ = "flash";
    const char* const empty_save_path_ = "";
};

// The ResultCallback handed to every library (the runner's one TestRun is set by Init).
int RunnerResultCallback(const void* data, int32_t length, const char* tab_name);
void SetResultTarget(const TestRun* run);

}  // namespace runner
