// The program: start-up, the message loop and shut-down.
#include "app.h"

#include <stdlib.h>

#include "debug_log.h"
#include "main_window.h"
#include "module_table.h"
#include "platform/clock.h"
#include "platform/win_dialogs.h"
#include "platform/win_instance.h"
#include "screenshot_run.h"
#include "ui/kit.h"
#include "ui/screen.h"

namespace vardodebug {

bool HandOverToRunningCopy(int* exitCode) {
    if (AcquireSingleInstance(VD_SINGLE_INSTANCE_NAME) != SINGLE_INSTANCE_RUNNING) return false;
    for (int i = 0; i < kSingleInstanceTries; ++i) {
        if (i > 0) vd_sleep_ms(kSingleInstancePauseMs);
        if (ActivateRunningInstance(VD_SINGLE_INSTANCE_NAME, VD_MAIN_WINDOW_CLASS, 1000)) {
            *exitCode = 0;
            return true;
        }
    }
    ::MessageBox(nullptr, "debug平台异常运行中,请手动关闭平台进程后重新启动", "警告", MB_OK | MB_ICONWARNING);
    *exitCode = -1;
    return true;
}

bool LoadProgramModules() {
    LoadLogModule();
    std::string failed;
    if (LoadAllSimpleInstance(&failed) == 0 && !AllModulesPresent()) failed = FirstMissingModule();
    if (failed.empty()) return true;
    std::string text = "The module \"" + failed + "\" could not be loaded. The program ends.";
    ::MessageBox(nullptr, text.c_str(), "ERROR", MB_OK | MB_ICONERROR);
    return false;
}

CVardoMainWnd* CreateMainWindow() {
    auto* window = new CVardoMainWnd;
    // The skin draws the caption; the frame stays resizable. The window deletes itself when its
    // window is destroyed.
    HWND hwnd = window->Create(nullptr, "Vardo Debug", WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE);
    if (!hwnd) return nullptr;
    if (!window->Initialised()) {
        ::DestroyWindow(hwnd);
        return nullptr;
    }
    window->CenterWindow();
    window->ShowWindow(true, true);
    return window;
}

int RunVardoDebug() {
    InstallDebugLogSink();
    int exitCode = 0;
    if (HandOverToRunningCopy(&exitCode)) return exitCode;
    // COM, OLE and the socket library have no counterpart here; the modules start their own.
    if (!LoadProgramModules()) return -1;
    DuiLib::CWndShadow::Initialize(nullptr);
    // SIGTERM and SIGINT end the program as they end any other; SDL would otherwise turn them into
    // a quit event nobody asked for.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
    // Without a display the windows still run, off screen.
    if (!DuiLib::InstallScreenBackend()) DebugPrint("no screen: the windows run off screen");
    // Nobody is there to answer an unattended run: its boxes take their safe answers unseen.
    if (ScreenshotRequested()) win_script::Enable(true);
    try {
        CVardoMainWnd* window = CreateMainWindow();
        if (!window) return -1;
        if (ScreenshotRequested()) return RunForScreenshot(window);
        DuiLib::CPaintManagerUI::MessageLoop();
    } catch (...) {
        DebugPrint("soft over~~！");
    }
    return 0;
}

}  // namespace vardodebug
