// Window rectangles, positions, the screen's work area and the pointer position.
#include <algorithm>

#include "win_internal.h"

using namespace vdwin;

namespace {

LRESULT positionOnThread(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    std::shared_ptr<Window> w = lookup(window);
    if (!w) return FALSE;
    RECT oldRect, newRect, screenRect;
    bool native, child, visible;
    unsigned state;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        oldRect = newRect = w->rect;
        if (!(flags & SWP_NOMOVE)) OffsetRect(&newRect, x - oldRect.left, y - oldRect.top);
        if (!(flags & SWP_NOSIZE)) {
            newRect.right = newRect.left + std::max(width, 0);
            newRect.bottom = newRect.top + std::max(height, 0);
        }
        if (!(flags & SWP_NOZORDER)) {
            if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
        }
        w->rect = newRect;
        if (w->sizeState == SIZE_RESTORED) w->normalRect = newRect;
        native = w->native;
        child = isChildLocked(*w);
        state = w->sizeState;
        screenRect = screenRectLocked(r, *w);
        visible = isVisibleLocked(r, *w);
    }
    const bool moved = oldRect.left != newRect.left || oldRect.top != newRect.top;
    const bool sized = oldRect.right - oldRect.left != newRect.right - newRect.left ||
                       oldRect.bottom - oldRect.top != newRect.bottom - newRect.top;
    WinBackend backend = backendFor(w->queue.get());
    if (native && (moved || sized) && backend.move_window)
        backend.move_window(backend.context, window, &screenRect);
    if (moved) callProcedure(*w, WM_MOVE, 0, MAKELPARAM(newRect.left, newRect.top));
    if (sized) {
        callProcedure(*w, WM_SIZE, state,
                      MAKELPARAM(newRect.right - newRect.left, newRect.bottom - newRect.top));
        InvalidateRect(window, nullptr, TRUE);
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(window, SW_HIDE);
    else if (!(flags & SWP_NOACTIVATE) && !child && visible)
        SetActiveWindow(window);
    return TRUE;
}

}  // namespace

BOOL GetWindowRect(HWND window, RECT* rect) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    if (!w || !rect) return FALSE;
    *rect = screenRectLocked(r, *w);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    BOOL done = SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (done && repaint) InvalidateRect(window, nullptr, TRUE);
    return done;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    return static_cast<BOOL>(runOnWindowThread(
        window, [=] { return positionOnThread(window, insertAfter, x, y, width, height, flags); }));
}

BOOL ClientToScreen(HWND window, POINT* point) {
    RECT rect;
    if (!point || !GetWindowRect(window, &rect)) return FALSE;
    point->x += rect.left;
    point->y += rect.top;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    RECT rect;
    if (!point || !GetWindowRect(window, &rect)) return FALSE;
    point->x -= rect.left;
    point->y -= rect.top;
    return TRUE;
}

BOOL GetWorkArea(RECT* rect) {
    if (!rect) return FALSE;
    queryWorkArea(rect, nullptr);
    return TRUE;
}

BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni) {
    (void)uiParam;
    (void)winIni;
    if (action != SPI_GETWORKAREA) return FALSE;
    return GetWorkArea(static_cast<RECT*>(param));
}

int GetSystemMetrics(int index) {
    SIZE screen{};
    queryWorkArea(nullptr, &screen);
    if (index == SM_CXSCREEN) return screen.cx;
    if (index == SM_CYSCREEN) return screen.cy;
    return 0;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    WinBackend backend;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        *point = r.cursor;
        backend = r.hasBackend ? r.backend : WinBackend{};
    }
    POINT p{};
    if (backend.get_cursor_pos && backend.get_cursor_pos(backend.context, &p)) *point = p;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    r.cursor = POINT{x, y};
    return TRUE;
}
