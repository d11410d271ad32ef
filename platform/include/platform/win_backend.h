#pragma once
// The presentation backend of the window layer. The layer itself is headless: it keeps windows,
// state and messages. A backend (the kit's SDL renderer) installs this table to put top-level
// windows on screen, to show message boxes and to wait for native input. Without one, the null
// backend keeps everything off screen (message boxes answer their safe button, see win_dialogs.h).
//
// Every entry runs on the window's thread (the UI thread) unless it says otherwise, outside the
// layer's locks, so an entry may call back into the layer (SendMessage, PostMessage, ...).
// Any entry may be NULL: the layer then does what the null backend does. No entry may throw.
// Input for a window that is disabled, or whose top-level window is disabled (IsWindowEnabled), is
// dropped by the backend, as Windows does for a window behind a modal dialog.
#include "platform/win_window.h"

struct WinBackend {
    void* context;  // handed back as the first argument of every entry

    // A top-level window (not WS_CHILD) is being created (after WM_NCCREATE, before WM_CREATE, so
    // the window's WM_CREATE finds its native window): make it, hidden, at `rect` (screen
    // coordinates). Popup menus are top-level WS_POPUP windows (WS_EX_TOOLWINDOW, WS_EX_TOPMOST).
    // Answers 0, or -1 to fail the creation (the layer then drops the window).
    int (*create_window)(void* context, HWND window, DWORD style, DWORD exStyle, const RECT* rect,
                         const char* title);
    // The window is being destroyed (after WM_DESTROY, before WM_NCDESTROY): drop the native window.
    void (*destroy_window)(void* context, HWND window);
    // Visibility or state changed: `command` is SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED or
    // SW_SHOWMAXIMIZED (the state reached; a plain SW_SHOW arrives as SW_SHOWNORMAL).
    void (*show_window)(void* context, HWND window, int command);
    // The outer rectangle changed (screen coordinates).
    void (*move_window)(void* context, HWND window, const RECT* rect);
    // The title changed.
    void (*set_title)(void* context, HWND window, const char* title);
    // The window became the foreground window: raise it and give it input focus on screen.
    void (*raise_window)(void* context, HWND window);
    // EndPaint of a top-level window: present the painted rectangle (client coordinates).
    void (*present)(void* context, HWND window, const RECT* painted);
    // Shows a message box and answers IDOK, IDCANCEL, IDYES or IDNO; 0 to let the layer answer as
    // the null backend does. While it waits it keeps serving the layer (PumpMessagesUntil or
    // PeekMessage), so sent calls are served while the box is open.
    int (*message_box)(void* context, HWND owner, const char* text, const char* caption, UINT type);
    // Any thread: the work area and the screen size; answer FALSE to keep the defaults.
    BOOL (*get_work_area)(void* context, RECT* workArea, SIZE* screen);
    // Any thread: the pointer in screen coordinates; FALSE to keep what SetCursorPos set.
    BOOL (*get_cursor_pos)(void* context, POINT* point);
    // The UI thread has nothing to do: wait at most `timeoutMs` (< 0: no limit) for native input,
    // turn it into messages (PostMessage / SendMessage to the layer's windows) and return; return
    // early once `wake` was called (a wake that came before the wait makes it return at once).
    // Without this entry the layer waits on its own.
    void (*wait_events)(void* context, int timeoutMs);
    // Any thread: make a running wait_events return soon (a message was queued for the UI thread).
    void (*wake)(void* context);
};

// Installs `backend` (copied) for the calling thread, which becomes the UI thread whose idle waits
// go through wait_events; NULL restores the null backend. Install it before creating windows.
void SetWinBackend(const WinBackend* backend);
