#include "screenshot_run.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "main_window.h"
#include "module_table.h"
#include "ui/driver.h"

namespace vardodebug {

using namespace DuiLib;

namespace {

constexpr int kListTimeoutMs = 10000;
constexpr int kConnectTimeoutMs = 15000;
constexpr int kRunTimeoutMs = 120000;  // the switch to FES downloads the image's boot stages first
constexpr const char* kReadFlashCase = "ReadFlash";

const char* EnvPath(const char* name) {
    const char* path = getenv(name);
    return path && *path ? path : nullptr;
}
const char* ScreenshotPath() {
    return EnvPath("VD_SCREENSHOT");
}
const char* ReadFlashScreenshotPath() {
    return EnvPath("VD_SCREENSHOT_READFLASH");
}

bool SavePicture(CPaintManagerUI* pm, const char* path) {
    ::PumpMessagesUntil([] { return false; }, 300);  // let the views settle
    bool saved = pm->SaveToPng(path);
    DebugPrint("screenshot %s: %s", path, saved ? "saved" : "failed");
    return saved;
}

bool ConnectListedDevice(HWND hwnd, CPaintManagerUI* pm) {
    auto* devices = dynamic_cast<CComboUI*>(pm->FindControl("combo_connect_target_device"));
    CControlUI* connect = pm->FindControl("main_connect_button_device");
    CControlUI* status = pm->FindControl("main_device_status");
    bool listed = ::PumpMessagesUntil(
        [&] { return !::IsWindow(hwnd) || (devices && devices->GetCount() > 0); }, kListTimeoutMs);
    if (!::IsWindow(hwnd)) return false;
    if (listed && connect) UiDriver::Click(connect);
    ::PumpMessagesUntil(
        [&] {
            return !::IsWindow(hwnd) ||
                   (status && std::string(status->GetText()).find("Online") != std::string::npos);
        },
        kConnectTimeoutMs);
    return ::IsWindow(hwnd);
}

// The rows of the hex tab of the default workspace, or -1 when the tab is not there.
int HexTabRows(CPaintManagerUI* pm) {
    const HostUiInterface* ui = Modules().ui;
    if (!ui) return -1;
    VdUiControl* workspace = ui->FindRes(VD_RES_WORKSPACE, nullptr, "default_workspace");
    auto* page =
        reinterpret_cast<CControlUI*>(ui->FindLayout(VD_RES_WORKSPACE, workspace, "default_hex_tab"));
    auto* list = page ? dynamic_cast<CListUI*>(pm->FindSubControlByName(page, "hex_data_pan")) : nullptr;
    return list ? list->GetCount() : -1;
}

// Selects the case with a click on its row in the runner's case list, as a user would.
bool SelectCase(CPaintManagerUI* pm, const char* name) {
    auto* list = dynamic_cast<CListUI*>(pm->FindControl("ListDemo1"));
    for (int i = 0; list && i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<CListTextElementUI*>(list->GetItemAt(i));
        if (row && strcmp(row->GetText(1), name) == 0) {
            UiDriver::Click(row);
            return list->GetCurSel() == i;
        }
    }
    DebugPrint("screenshot: no case %s in the runner's list", name);
    return false;
}

// Runs the ready ReadFlash case on the connected device and waits until the run is over and the
// hex tab holds its bytes.
bool RunReadFlash(CVardoMainWnd* window, CPaintManagerUI* pm) {
    HWND hwnd = window->GetHWND();
    CControlUI* run = pm->FindControl("listbtn_run_now");
    if (!window->Connected() || !run || !SelectCase(pm, kReadFlashCase)) return false;
    if (!run->IsEnabled()) {
        DebugPrint("screenshot: the run button is disabled");
        return false;
    }
    UiDriver::Click(run);
    bool filled = ::PumpMessagesUntil(
        [&] { return !::IsWindow(hwnd) || (HexTabRows(pm) > 0 && !window->Busy()); }, kRunTimeoutMs);
    if (!::IsWindow(hwnd)) return false;
    if (!filled) DebugPrint("screenshot: the run did not fill the hex tab in time");
    return filled;
}

}  // namespace

bool ScreenshotRequested() {
    return ScreenshotPath() != nullptr;
}

int RunForScreenshot(CVardoMainWnd* window) {
    CPaintManagerUI* pm = window->GetPaintManager();
    if (!ConnectListedDevice(window->GetHWND(), pm)) return 1;
    if (!SavePicture(pm, ScreenshotPath())) return 1;
    const char* readFlashPath = ReadFlashScreenshotPath();
    if (!readFlashPath) return 0;
    if (!RunReadFlash(window, pm)) return 1;
    return SavePicture(pm, readFlashPath) ? 0 : 1;
}

}  // namespace vardodebug
