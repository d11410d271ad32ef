#pragma once
// Windows and window messages on Linux: window classes, window handles and procedures, sent and
// posted messages, the message loop and nested modal loops, show states, owner and parent,
// enabling, focus, the foreground window, rectangles, the work area and timers.
//
// Threads: a window belongs to the thread that created it (in the program: the one UI thread).
// SendMessage on that thread calls the procedure directly; from any other thread it queues the call
// and blocks until the owning thread has run it. Every loop (GetMessage, PeekMessage, WaitMessage,
// RunMessageLoop, RunModalLoop, PumpMessagesUntil and every dialog and message box) serves sent
// calls. A call to a destroyed window, or to a thread whose message loop has ended, answers 0 at
// once, and callers already blocked on it are released with 0.
//
// Texts are UTF-8. Every function here may be called from any thread unless it says otherwise.
// The layer throws nothing itself; an exception leaving a window procedure goes on to whoever ran
// the procedure (a sender on another thread is then released with 0).
#include <stddef.h>
#include <stdint.h>

#include <functional>

#include "platform/win_messages.h"

struct vd_window;                // opaque; a handle is never dereferenced by callers
typedef struct vd_window* HWND;  // pointer-sized; NULL is "no window"
typedef unsigned int UINT;
typedef uint32_t DWORD;
typedef int BOOL;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
typedef uint16_t ATOM;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef void (*TIMERPROC)(HWND window, UINT message, UINT_PTR id, DWORD tick);

struct POINT {
    int32_t x;
    int32_t y;
};
struct SIZE {
    int32_t cx;
    int32_t cy;
};
struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;  // tick count in ms when the message was queued
    POINT pt;
};

// Registration of a window class. The class name is copied; class names compare without regard
// to ASCII case, as on Windows.
struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    const char* lpszClassName;
};

// lParam of WM_NCCREATE and WM_CREATE: the creation arguments. lpCreateParams is the last argument
// of CreateWindowEx (the kit passes its window object there).
struct CREATESTRUCT {
    void* lpCreateParams;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    DWORD style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};

// BeginPaint / EndPaint. There is no device context: the kit paints into its own surface.
struct PAINTSTRUCT {
    BOOL fErase;
    RECT rcPaint;
};

// Special insert-after handles of SetWindowPos.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

inline uint16_t LOWORD(uintptr_t v) {
    return (uint16_t)(v & 0xFFFF);
}
inline uint16_t HIWORD(uintptr_t v) {
    return (uint16_t)((v >> 16) & 0xFFFF);
}
inline int GET_X_LPARAM(LPARAM v) {
    return (int)(int16_t)LOWORD((uintptr_t)v);
}
inline int GET_Y_LPARAM(LPARAM v) {
    return (int)(int16_t)HIWORD((uintptr_t)v);
}
inline LPARAM MAKELPARAM(int low, int high) {
    return (LPARAM)(int32_t)(((uint32_t)(uint16_t)low) | ((uint32_t)(uint16_t)high << 16));
}
inline WPARAM MAKEWPARAM(int low, int high) {
    return (WPARAM)(uint32_t)MAKELPARAM(low, high);
}

// ---- Classes and windows ----

// Registers a class; answers a non-zero atom, or 0 when the name is empty, the procedure is NULL or
// the name is already registered.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(const char* className);

// Creates a window of a registered class on the calling thread, which becomes the window's thread.
// `parent` is the parent for WS_CHILD windows and the owner for the others (as on Windows).
// Sends WM_NCCREATE (FALSE fails the creation) and WM_CREATE (-1 fails it); a window created with
// WS_VISIBLE is shown afterwards. CW_USEDEFAULT picks a position or size inside the work area.
// Answers NULL on failure (unknown class, a parent that is not a window).
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                    int width, int height, HWND parent, void* param);

// Destroys the window, its child windows and the windows it owns: WM_DESTROY then WM_NCDESTROY to
// each (on the window's thread; from another thread the call is carried there). Blocked senders to
// it are released with 0. Focus inside it becomes NULL; when it was the foreground window, its owner
// takes that place when it can (enabled and visible). Answers FALSE for a handle that is not a window.
BOOL DestroyWindow(HWND window);
// TRUE while `window` is a live window (handles are never reused while the process runs).
BOOL IsWindow(HWND window);

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window data: GWLP_USERDATA (free for the owner), GWLP_WNDPROC (subclassing; answers the previous
// procedure), GWL_STYLE, GWL_EXSTYLE, GWLP_HWNDPARENT (the owner). 0 for a handle that is not a window.
intptr_t GetWindowLongPtr(HWND window, int index);
intptr_t SetWindowLongPtr(HWND window, int index, intptr_t value);

// The class name of the window, copied into `buffer` (NUL-terminated, cut to `size`); the length
// copied, 0 for a handle that is not a window.
int GetClassName(HWND window, char* buffer, int size);
// Title text through WM_SETTEXT / WM_GETTEXT (DefWindowProc keeps the text; texts are cut on
// UTF-8 character boundaries). For another thread's window the kept text is read without a call.
BOOL SetWindowText(HWND window, const char* text);
int GetWindowText(HWND window, char* buffer, int size);

// The first live top-level window of the class (any thread of this process), optionally with
// the exact title; NULL when none. Either argument may be NULL (matches any).
HWND FindWindow(const char* className, const char* title);

// ---- Owner and parent ----

// The parent of a child window, else the owner (as on Windows); NULL for none.
HWND GetParent(HWND window);
// Makes `window` a child of `parent` (NULL: a top-level window); answers the previous parent.
HWND SetParent(HWND window, HWND parent);
// GW_OWNER: the owner of a top-level window.
HWND GetWindow(HWND window, UINT relation);
// GA_PARENT, GA_ROOT (top-level ancestor by parents), GA_ROOTOWNER (then by owners).
HWND GetAncestor(HWND window, UINT relation);
BOOL IsChild(HWND parent, HWND window);

// ---- Messages ----

// Runs the window's procedure with the message and answers its result; see the thread rules at the
// top. 0 when `window` is not a window, is destroyed while the call waits, or its thread's message
// loop has ended (or the thread has). A sender waiting for another thread serves calls sent to its
// own thread meanwhile.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Like SendMessage with a limit: answers FALSE (result 0) when the call was not run within
// `timeoutMs`; a call not yet started is then withdrawn.
BOOL SendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, unsigned timeoutMs,
                        LRESULT* result);
// Queues the message for the window's thread and returns at once; posted messages of one thread
// are retrieved in the order they were posted. FALSE when `window` is not a window (or is being
// destroyed). A NULL window posts to the calling thread's queue (a thread message).
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's loop to end: WM_QUIT with `exitCode` is retrieved once no posted
// message is waiting. A nested modal loop that sees it ends and passes it on to the outer loop.
void PostQuitMessage(int exitCode);

// Retrieves the next message of the calling thread, serving sent calls while it waits. Answers 0
// for WM_QUIT, else 1. `window` NULL: any message of the thread.
BOOL GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax);
// Like GetMessage without waiting: TRUE when a message was available (PM_REMOVE takes it).
BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// Waits until something arrives for the calling thread (a message, a sent call, which it serves, a
// timer or a wake-up such as EndModalLoop) or `timeoutMs` passes (< 0: no limit). Answers TRUE when
// a message is waiting; it may return early without one, so callers check their own state again.
BOOL WaitMessage(int timeoutMs = -1);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessage(const MSG* message);
// The kinds (QS_*) of what waits for the calling thread, masked by `flags`, in both words (this
// layer keeps no "new since the last call" word apart).
DWORD GetQueueStatus(UINT flags);
// TRUE while the calling thread runs the procedure of a message another thread sent.
BOOL InSendMessage();

// Filter applied to each retrieved message before it is dispatched; answering true means "handled,
// do not dispatch" (the kit's pre-translation of keys and dialog messages).
using MessageFilter = std::function<bool(MSG& message)>;

// The main loop of the calling thread: retrieves and dispatches until WM_QUIT, then answers the
// quit code. When the outermost loop of a thread ends, the thread's loop counts as ended: callers
// blocked in SendMessage to its windows are released with 0 and later calls answer 0 at once,
// until the thread retrieves messages again (any loop, GetMessage, PeekMessage or WaitMessage).
// Posted messages stay queued. When a thread ends, its windows vanish (their procedures are not
// called) and calls to them answer 0.
int RunMessageLoop(const MessageFilter& filter = nullptr);

// A nested loop for a modal window: disables the owner of `window` (its top-level owner), runs
// until `window` is destroyed or EndModalLoop is called for it, then re-enables and re-activates the
// owner. WM_QUIT ends the modal loop and is posted again for the outer loop. Answers the code given
// to EndModalLoop, or -1 when the window went or the loop ended by WM_QUIT. UI thread only.
intptr_t RunModalLoop(HWND window, const MessageFilter& filter = nullptr);
// Ends the modal loop of `window` with `result` (the window itself is left alone).
BOOL EndModalLoop(HWND window, intptr_t result);

// For tests and waits on the UI thread: dispatches messages of the calling thread until `done`
// answers true (checked before each wait) or `timeoutMs` passes. Answers whether `done` held. WM_QUIT
// seen here is posted again and ends the pumping.
bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs);

// ---- Show states, enabling, focus and the foreground window ----

// SW_* commands; answers whether the window was visible before. Sends WM_SHOWWINDOW when visibility
// changes and WM_SIZE (SIZE_MAXIMIZED, SIZE_MINIMIZED, SIZE_RESTORED) when the state changes.
BOOL ShowWindow(HWND window, int command);
// Visible: the window and every parent have WS_VISIBLE.
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);  // minimised
BOOL IsZoomed(HWND window);  // maximised

// Answers whether the window was disabled before. Sends WM_ENABLE on a change; a disabled window
// that has focus loses it.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

// Focus is per process here (one UI thread): answers the window that had it. Sends WM_KILLFOCUS to
// the old window and WM_SETFOCUS to the new one; the window's top-level window is activated first.
// A disabled window does not take it (NULL answered, nothing changes). NULL clears the focus.
HWND SetFocus(HWND window);
HWND GetFocus();

// Makes the top-level ancestor of `window` the active and foreground window (WM_ACTIVATE to the old
// and the new one, WM_NCACTIVATE too) and raises it on screen. FALSE for a handle that is not a window.
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL BringWindowToTop(HWND window);

// Mouse capture: input of the pointer goes to the capturing window.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- Rectangles and the screen ----

// Screen coordinates of the outer rectangle (top-level windows) or of a child in screen terms.
BOOL GetWindowRect(HWND window, RECT* rect);
// The client rectangle: (0, 0, width, height); no frame is drawn by this layer.
BOOL GetClientRect(HWND window, RECT* rect);
// Position relative to the parent's client area for child windows, to the screen otherwise.
// Sends WM_MOVE and WM_SIZE on a change.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// The work area of the screen (the screen without panels), from the backend; 1920x1040 by default.
BOOL GetWorkArea(RECT* rect);
// SPI_GETWORKAREA only: `param` is a RECT*.
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni);
int GetSystemMetrics(int index);  // SM_CXSCREEN, SM_CYSCREEN
// The pointer position in screen coordinates (from the backend; what SetCursorPos set otherwise).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// ---- Painting ----

// Marks a region (NULL: all) to be painted; WM_PAINT is generated once the thread's queue has no
// other message. UpdateWindow paints at once when something is pending.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL UpdateWindow(HWND window);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// BeginPaint takes the pending region (validating it); EndPaint hands the painted rectangle to the
// backend for presentation.
void* BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// ---- Timers ----

// WM_TIMER (wParam = id, lParam = the TIMERPROC or 0) is generated on the window's thread every
// `elapseMs` once the queue has no posted message; with a procedure, DispatchMessage calls it
// instead of the window procedure. Setting an existing id replaces it. Answers the id (non-zero),
// 0 on failure. A timer of a destroyed window ends with it. With `window` NULL it is a timer of the
// calling thread with a fresh id (the id given is ignored), to be killed with that id.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

// ---- Rectangle helpers ----
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL IntersectRect(RECT* result, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* result, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
