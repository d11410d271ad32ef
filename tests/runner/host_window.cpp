#include "host_window.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/module.h"
#include "view_library.h"

namespace runnertest {

using namespace DuiLib;
namespace fs = std::filesystem;

namespace {

// The program folder of the tests: every entry of the build's program folder linked, but the
// store and the configuration copied, so that tests may change them.
std::string MirrorProgramDir(const std::string& real) {
    char pattern[] = "/tmp/vd-runner-host-XXXXXX";
    if (!mkdtemp(pattern)) return "";
    std::string dir = pattern;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(real, ec)) {
        std::string name = entry.path().filename().string();
        if (name == "functions" || name == "config")
            fs::copy(entry.path(), dir + "/" + name, fs::copy_options::recursive, ec);
        else
            fs::create_symlink(entry.path(), dir + "/" + name, ec);
    }
    fs::create_directories(dir + "/config", ec);
    return dir;
}

template <typename T>
const T* TableOf(const char* module_name) {
    void* module = vd_module_load(module_name);
    if (!module) return nullptr;
    using Get = const T* (*)(const void*);
    auto get = reinterpret_cast<Get>(vd_module_symbol(module, "GetInterface"));
    return get ? get(nullptr) : nullptr;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
    return PumpMessagesUntil(done, timeout_ms);
}

HostWindow& HostWindow::Get() {
    static HostWindow* host = [] {
        auto* window = new HostWindow;
        const char* real = getenv("VD_PROGRAM_DIR");
        window->real_program_dir_ = real ? real : ".";
        window->program_dir_ = MirrorProgramDir(window->real_program_dir_);
        static std::string s_mirror = window->program_dir_;
        atexit([] {
            std::error_code ec;
            if (!s_mirror.empty()) fs::remove_all(s_mirror, ec);  // links are removed, never followed
        });
        vd_set_program_dir(window->program_dir_.c_str());
        EXPECT_TRUE(window->LoadModules());
        CPaintManagerUI::SetInstancePath((window->program_dir_ + "/").c_str());
        window->ui_ = vd::resource::HostUiTable();
        window->Create(nullptr, "runner test host", WS_OVERLAPPEDWINDOW, 0, 0, 0, 1280, 800);
        window->m_PaintManager.SetClientSize(1280, 800);
        window->ui_->InitViews(&window->m_PaintManager);
        window->m_PaintManager.UpdateLayout();
        return window;
    }();
    return *host;
}

bool HostWindow::LoadModules() {
    command_ = TableOf<DeviceCommandInterface>("VardoCommand.dll");
    binder_ = TableOf<DeviceListInterface>("pintle.dll");
    image_ = TableOf<ImageInterface>("Mortise64.dll");
    transport_ = TableOf<FexTransportInterface>("Tambour.dll");
    if (command_) command_->Init(transport_, image_);
    return command_ && binder_ && image_ && transport_;
}

CDuiString HostWindow::GetSkinFolder() {
    return program_dir_ + "/skin/";
}

CDuiString HostWindow::GetSkinFile() {
    const char* source = getenv("VD_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/runner/fixtures/host.xml";
}

// As the main window: the view library sees every message before the kit handles it.
LRESULT HostWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (ui_) {
        BOOL flag = FALSE;
        ui_->ForwardMessage(uMsg, wParam, lParam, &flag);
    }
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

LRESULT HostWindow::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    if (uMsg == UM_BUSY_STATE) busy_reports_.push_back(wParam ? 1 : 0);
    bHandled = FALSE;
    if (ui_ && m_hWnd) ui_->ForwardCustomMessage(uMsg, wParam, lParam, &bHandled);
    return 0;
}

void HostWindow::Notify(TNotifyUI& msg) {
    if (ui_) ui_->ForwardNotify(&msg);
    WindowImplBase::Notify(msg);
}

}  // namespace runnertest
