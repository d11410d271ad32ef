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
const char* ScreenshotPath() {
    const char* path = getenv("VD_SCREENSHOT");
    return path && *path ? path : nullptr;
}
}  // namespace

bool ScreenshotRequested() {
    return ScreenshotPath() != nullptr;
}

int RunForScreenshot(CVardoMainWnd* window) {
    HWND hwnd = window->GetHWND();
    CPaintManagerUI* pm = window->GetPaintManager();
    auto* devices = dynamic_cast<CComboUI*>(pm->FindControl("combo_connect_target_device"));
    CControlUI* connect = pm->FindControl("main_connect_button_device");
    CControlUI* status = pm->FindControl("main_device_status");
    bool listed =
        ::PumpMessagesUntil([&] { return !::IsWindow(hwnd) || (devices && devices->GetCount() > 0); }, 10000);
    if (!::IsWindow(hwnd)) return 1;
    if (listed && connect) UiDriver::Click(connect);
    ::PumpMessagesUntil(
        [&] {
            return !::IsWindow(hwnd) ||
                   (status && std::string(status->GetText()).find("Online") != std::string::npos);
        },
        15000);
    if (!::IsWindow(hwnd)) return 1;
    ::PumpMessagesUntil([] { return false; }, 300);  // let the views settle
    bool saved = pm->SaveToPng(ScreenshotPath());
    DebugPrint("screenshot %s: %s", ScreenshotPath(), saved ? "saved" : "failed");
    return saved ? 0 : 1;
}

}  // namespace vardodebug
