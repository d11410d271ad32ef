// A second program for the single-instance tests.
//   win_instance_helper hold <lock> <class> <normal|max|min|none>
//     takes the lock, shows a window of <class> in that state behind another active window, prints
//     "ready", reports each activation of it, and ends when its standard input closes.
//   win_instance_helper activate <lock> <class>
//     exit 0 when the lock is held elsewhere and that copy raised its window, 1 when not, 2 when
//     this copy got the lock itself.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/win_instance.h"
#include "platform/win_window.h"

namespace {

HWND g_target = nullptr;  // set once before the loop; read by the procedure on the same thread

LRESULT TargetProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ACTIVATE && LOWORD(w) != WA_INACTIVE && h == g_target) {
        printf("activated zoomed=%d iconic=%d visible=%d\n", IsZoomed(h), IsIconic(h), IsWindowVisible(h));
        fflush(stdout);
    }
    if (m == WM_USER) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
}

int Hold(const char* lock, const char* className, const std::string& state) {
    printf("acquired %d\n", AcquireSingleInstance(lock));
    fflush(stdout);
    if (state == "none") {
        printf("ready\n");
        fflush(stdout);
        char c;
        while (read(0, &c, 1) > 0) {
        }
        return 0;
    }
    WNDCLASS target{0, TargetProc, className};
    WNDCLASS other{0, TargetProc, "HelperOther"};
    RegisterClass(&target);
    RegisterClass(&other);
    g_target =
        CreateWindowEx(0, className, "target", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr);
    ShowWindow(g_target, state == "max" ? SW_SHOWMAXIMIZED : state == "min" ? SW_SHOWMINIMIZED : SW_SHOW);
    HWND front = CreateWindowEx(0, "HelperOther", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50,
                                nullptr, nullptr);
    if (!g_target || GetActiveWindow() != front) return 3;
    std::thread([front] {
        char c;
        while (read(0, &c, 1) > 0) {
        }
        PostMessage(front, WM_USER, 0, 0);
    }).detach();
    printf("ready\n");
    fflush(stdout);
    return RunMessageLoop();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && strcmp(argv[1], "hold") == 0) return Hold(argv[2], argv[3], argv[4]);
    if (argc == 4 && strcmp(argv[1], "activate") == 0) {
        if (AcquireSingleInstance(argv[2]) != SINGLE_INSTANCE_RUNNING) return 2;
        return ActivateRunningInstance(argv[2], argv[3], 5000) ? 0 : 1;
    }
    fprintf(stderr, "usage: win_instance_helper hold|activate ...\n");
    return 64;
}
