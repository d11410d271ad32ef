#include "test_run.h"

#include <string.h>

#include <algorithm>
#include <thread>

#include "case_store.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "store_paths.h"

namespace runner {

namespace {

std::atomic<const TestRun*> g_result_target{nullptr};  // the runner's one TestRun, set once by Init

void CopyText(char* field, size_t size, const std::string& text) {
    memset(field, 0, size);
    memcpy(field, text.data(), std::min(text.size(), size - 1));
}

std::string BoundedText(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

}  // namespace

void SetResultTarget(const TestRun* run) {
    g_result_target.store(run);
}

int RunnerResultCallback(const void* data, int32_t length, const char* tab_name) {
    const TestRun* run = g_result_target.load();
    return run ? run->ShowResult(data, length, tab_name) : 0;
}

int TestRun::UsbEvent(int event, const DeviceItem* item) {
    state_.store(event);
    switch (event) {
        case USB_EVENT_PLUGIN:
        case USB_EVENT_PLUGIN_FEL:
        case USB_EVENT_PLUGIN_FES: {
            if (!item) break;
            const char* name = event == USB_EVENT_PLUGIN ? item->deviceid : item->dbcc_name;
            size_t size = event == USB_EVENT_PLUGIN ? sizeof item->deviceid : sizeof item->dbcc_name;
            std::lock_guard<std::mutex> guard(device_lock_);
            current_device_ = BoundedText(name, size);
            break;
        }
        case USB_EVENT_PLUGOUT: {
            std::lock_guard<std::mutex> guard(device_lock_);
            current_device_.clear();
            break;
        }
        default:
            return 0;
    }
    UpdateRunButton(event);
    return 0;
}

void TestRun::OnDeviceArrival(const char* device_name) {
    {
        std::lock_guard<std::mutex> guard(device_lock_);
        current_device_ = device_name ? device_name : "";
    }
    if (armed_.load()) seen_.store(1);
}

std::string TestRun::CurrentDevice() const {
    std::lock_guard<std::mutex> guard(device_lock_);
    return current_device_;
}

void TestRun::SetSelectedStage(const std::string& stage, int stop_enable) {
    stage_ = stage;
    stop_enable_ = stop_enable;
}

int TestRun::UpdateRunButton(int state) {
    if (enable_stop_button) enable_stop_button(false);
    if (enable_run_button) enable_run_button(false);
    if (stage_ == VD_PLUGIN_STAGE_NEVER) return -1;
    bool match =
        (state == USB_EVENT_PLUGIN_FEL && (stage_ == VD_PLUGIN_STAGE_FEL || stage_ == VD_PLUGIN_STAGE_FES)) ||
        (state == USB_EVENT_PLUGIN_FES && stage_ == VD_PLUGIN_STAGE_FES) ||
        (state == USB_EVENT_PLUGIN && stage_ == VD_PLUGIN_STAGE_ANDROID);
    if (!match) return 0;
    if (enable_run_button) enable_run_button(true);
    return 1;
}

bool TestRun::Start(RunRequest request) {
    int idle = 0;
    if (!busy_.compare_exchange_strong(idle, 1)) return false;
    try {
        std::thread([this, request = std::move(request)] { RunTestCaseThread(request); }).detach();
    } catch (...) {
        busy_.store(0);
        return false;
    }
    return true;
}

void TestRun::SendBusy(bool busy) const {
    if (main_window)
        SendMessage(main_window, UM_BUSY_STATE, busy ? 1 : 0, reinterpret_cast<LPARAM>(RUNNER_NAME));
}

void TestRun::RunTestCaseThread(const RunRequest& request) {
    busy_.store(1);
    SendBusy(true);
    try {
        if (PrepareDevice(request)) {
            SavePropertyValues(request);
            LoadPlugins(request);
            if (main_window) SendMessage(main_window, UM_TESTCASE_STOP_STATE, request.stop_enable ? 1 : 0, 0);
            AppendRunLog(texts_.Text(kTextHandedOver));
        }
    } catch (...) {
        // Nothing of a failed run may leave the thread; the idle report below still goes out.
    }
    busy_.store(0);
    SendBusy(false);
}

bool TestRun::PrepareDevice(const RunRequest& request) {
    DeviceList list{};
    int answer = host_.devices ? host_.devices->EnumUsbInterfaces(0, 0, &list) : -1;
    if (answer <= 0) {
        AppendRunLog(texts_.Text(kTextEnumFailed));
        return false;
    }
    if (list.count == 0) {
        AppendRunLog(texts_.Text(kTextNoDevice));
        return false;
    }
    if (list.count > 1) {
        AppendRunLog(texts_.Text(kTextManyDevices));
        return false;
    }
    std::string device = CurrentDevice();
    DeviceStatus status{};
    if (!host_.command || host_.command->GetDeviceStatus(device.c_str(), &status) != 0) {
        AppendRunLog(FillOneText(texts_.Text(kTextStatusFailed), device));
        return false;
    }
    AppendRunLog(texts_.Text(kTextModePrefix) + std::to_string(unsigned(status.mode)));
    if (status.mode != VD_DEVICE_MODE_FEL) return true;

    AppendRunLog(texts_.Text(kTextSwitching));
    std::string failed = texts_.Text(kTextSwitchFailedDevice) + device + "," +
                         texts_.Text(kTextSwitchFailedImage) + request.firmware_path;
    if (request.firmware_path.empty() || !FileExists(request.firmware_path)) {
        AppendRunLog(failed);
        return false;
    }
    // Armed before the switch: the device may leave and come back before the switch returns.
    ArmReattach();
    if (host_.command->Fel2Fes(device.c_str(), host_.image, request.firmware_path.c_str()) != 0) {
        armed_.store(0);
        seen_.store(0);
        AppendRunLog(failed);
        return false;
    }
    if (WaitDeviceReattach() != 0) {
        AppendRunLog(texts_.Text(kTextNotBack));
        return false;
    }
    return true;
}

void TestRun::ArmReattach() {
    seen_.store(0);
    armed_.store(1);
}

int TestRun::WaitDeviceReattach() {
    int remaining = kReattachTimeoutMs;
    while (!seen_.load() && remaining > 0) {
        vd_sleep_ms(100);
        remaining -= 100;
    }
    // One more look after the last poll: an arrival during the last step counts.
    bool back = seen_.load() != 0;
    seen_.store(0);
    armed_.store(0);
    if (back) return 0;
    AppendRunLog(texts_.Text(kTextReattachTimeout) + std::to_string(kReattachTimeoutMs) + "ms!");
    AppendRunLog("");
    return -1;
}

void TestRun::SavePropertyValues(const RunRequest& request) const {
    if (!FileExists(request.case_ini_path)) return;
    for (const auto& [section, value] : request.property_values)
        vd_ini_write_string(section.c_str(), "value", value.c_str(), request.case_ini_path.c_str());
    if (!request.global_ini_path.empty())
        vd_ini_write_string("global", "PlatForm", request.platform.c_str(), request.global_ini_path.c_str());
}

int TestRun::LoadPlugins(const RunRequest& request) {
    std::unique_lock<std::mutex> guard(library_lock_);
    if (library_) vd_module_unload(library_);
    library_ = nullptr;
    library_table_ = nullptr;
    void* module = vd_module_load(request.library_path.c_str());
    if (!module) {
        ShowMessage(texts_.Text(kTextLoadFailed), "ERROR");
        return -1;
    }
    auto get = reinterpret_cast<PluginGetInterfaceFn>(vd_module_symbol(module, "GetInterface"));
    const PluginInterface* table = get ? get(nullptr) : nullptr;
    if (!table || !table->Init) {
        vd_module_unload(module);
        return -1;
    }
    if (table->Init(host_.ui, host_.command, host_.devices, host_.image, nullptr) != 0) {
        vd_module_unload(module);
        return 0;
    }
    context_ = RunContext{};
    CopyText(context_.case_name, sizeof context_.case_name, request.case_name);
    CopyText(context_.case_ini_path, sizeof context_.case_ini_path, request.case_ini_path);
    CopyText(context_.image_path, sizeof context_.image_path, request.firmware_path);
    CopyText(context_.device_name, sizeof context_.device_name, CurrentDevice());
    context_.read_size = 0;
    context_.start_address = nullptr;
    context_.rw_type = rw_type_;
    context_.save_path = empty_save_path_;
    library_ = module;
    library_table_ = table;
    // Released before Run: a library's message boxes wait for the UI thread, which must never wait
    // for this lock meanwhile (it does not release a library while a run is in progress anyway).
    guard.unlock();
    if (table->Run) table->Run(&context_, RunnerResultCallback);
    return 0;
}

void TestRun::RequestStop() {
    // A library's Stop runs beside its Run, which holds library_lock_: the table is read atomically.
    const PluginInterface* table = library_table_.load();
    if (table && table->Stop) table->Stop();
}

void TestRun::ReleaseLastLibrary() {
    if (Busy()) return;  // the run thread may be inside the library
    void* library = nullptr;
    {
        std::lock_guard<std::mutex> guard(library_lock_);
        library = library_;
        library_ = nullptr;
        library_table_ = nullptr;
    }
    if (!library) return;
    // Unloaded off the UI thread: a library may wait for its own worker on unload, and that worker
    // may be waiting for the UI thread (a message box, a view update). The file may go meanwhile.
    try {
        std::thread([library] { vd_module_unload(library); }).detach();
    } catch (...) {
        vd_module_unload(library);
    }
}

void TestRun::AppendRunLog(const std::string& line) const {
    if (!host_.ui || !run_log) return;
    std::string text = line + "\r\n";
    host_.ui->SetResText(run_log, text.data(), int(text.size()), 1, 0);
}

int TestRun::ShowResult(const void* data, int32_t length, const char* tab_name) const {
    if (!tab_name || length <= 0 || !data || !host_.ui) return 0;
    if (strcmp(tab_name, VD_RESULT_TAB_TEXT) == 0) {
        AppendRunLog(std::string(static_cast<const char*>(data),
                                 strnlen(static_cast<const char*>(data), size_t(length))));
        return 0;
    }
    VdUiControl* workspace = host_.ui->FindRes(VD_RES_WORKSPACE, nullptr, "default_workspace");
    if (!workspace) return 0;
    if (strcmp(tab_name, VD_RESULT_TAB_LIST) == 0) {
        // The list tab is handed a whole record; the library's bytes are copied within its length.
        ListTabRecord record{};
        memcpy(&record, data, std::min<size_t>(size_t(length), sizeof record));
        VdUiControl* tab = host_.ui->FindRes(VD_RES_WORKSPACE, workspace, RUNNER_NAME);
        if (tab) host_.ui->SetResText(tab, &record, int(sizeof record), record.header == 1 ? 0 : 1, 0);
        return 0;
    }
    VdUiControl* tab = host_.ui->FindRes(VD_RES_WORKSPACE, workspace, tab_name);
    if (tab) host_.ui->SetResText(tab, data, length, 0, 0);
    return 0;
}

}  // namespace runner
