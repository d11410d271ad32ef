// The screen: kit windows as SDL2 windows. Native input becomes window messages; painted
// surfaces are copied into the windows. Installed once on the UI thread and used only there.
#include <SDL.h>
#include <cairo.h>

#include <string.h>

#include <map>

#include "platform/win_backend.h"
#include "screen_internal.h"
#include "ui/screen.h"

namespace DuiLib {

namespace {

// Connects the window layer to SDL in both directions. The layer calls the functions that
// InstallScreenBackend puts in a WinBackend table, and they act on the SDL window found for an
// HWND. The other way, WaitEvents takes SDL events and HandleEvent turns them into posted messages
// or direct calls on the HWND found for the event. Both lookups live in g_screen, and CreateWin
// and DestroyWin must keep its two maps in step. PresentOnScreen stands apart from the table and
// copies a painted cairo surface into its window.
struct Screen {
    std::map<HWND, SDL_Window*> windows;
    // SDL events name a window by id, not by pointer, which is why the reverse lookup goes by id.
    std::map<Uint32, HWND> byId;
    // An event type reserved with SDL for Wake; WaitEvents drops it without handling.
    Uint32 wakeEvent = 0;
};

// The installed screen (UI thread only; set by InstallScreenBackend, like the backend table itself).
Screen* g_screen = nullptr;

SDL_Window* WindowOf(HWND hwnd) {
    if (!g_screen) return nullptr;
    auto it = g_screen->windows.find(hwnd);
    return it == g_screen->windows.end() ? nullptr : it->second;
}

HWND HwndOf(Uint32 id) {
    if (!g_screen) return nullptr;
    auto it = g_screen->byId.find(id);
    return it == g_screen->byId.end() ? nullptr : it->second;
}

// SDL calls this for windows without a system frame to learn where they can be dragged or resized.
// The answer is needed at once, so the message is sent, not posted. data is the HWND given to
// SDL_SetWindowHitTest.
SDL_HitTestResult HitTest(SDL_Window* win, const SDL_Point* area, void* data) {
    HWND hwnd = static_cast<HWND>(data);
    int x = 0, y = 0;
    SDL_GetWindowPosition(win, &x, &y);
    // SDL gives a point inside the window but WM_NCHITTEST takes screen coordinates: a window at
    // (100, 50) and a point (5, 3) make (105, 53).
    LRESULT ht = ::SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x + area->x, y + area->y));
    switch (ht) {
        case HTCAPTION:
            return SDL_HITTEST_DRAGGABLE;
        case HTTOPLEFT:
            return SDL_HITTEST_RESIZE_TOPLEFT;
        case HTTOP:
            return SDL_HITTEST_RESIZE_TOP;
        case HTTOPRIGHT:
            return SDL_HITTEST_RESIZE_TOPRIGHT;
        case HTRIGHT:
            return SDL_HITTEST_RESIZE_RIGHT;
        case HTBOTTOMRIGHT:
            return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
        case HTBOTTOM:
            return SDL_HITTEST_RESIZE_BOTTOM;
        case HTBOTTOMLEFT:
            return SDL_HITTEST_RESIZE_BOTTOMLEFT;
        case HTLEFT:
            return SDL_HITTEST_RESIZE_LEFT;
        default:
            return SDL_HITTEST_NORMAL;
    }
}

// The window starts hidden and waits for ShowWin. Returns 0 on success and -1 when SDL makes no
// window, in which case neither map is touched. g_screen is used without a test, so the screen
// must be installed.
int CreateWin(void*, HWND hwnd, DWORD style, DWORD exStyle, const RECT* rect, const char* title) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!(style & WS_CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (exStyle & WS_EX_TOOLWINDOW) flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // A tooltip must not take the focus from the window it explains (a menu would close).
    if (exStyle & WS_EX_NOACTIVATE) flags |= SDL_WINDOW_TOOLTIP;
    // SDL wants a real size, so an empty rectangle gives a 1 by 1 window that MoveWin can size
    // later.
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    SDL_Window* win =
        SDL_CreateWindow(title ? title : "", rect->left, rect->top, w > 0 ? w : 1, h > 0 ? h : 1, flags);
    if (!win) return -1;
    g_screen->windows[hwnd] = win;
    g_screen->byId[SDL_GetWindowID(win)] = hwnd;
    if (flags & SDL_WINDOW_BORDERLESS) SDL_SetWindowHitTest(win, HitTest, hwnd);
    return 0;
}

void DestroyWin(void*, HWND hwnd) {
    SDL_Window* win = WindowOf(hwnd);
    if (!win) return;
    // The id has to be read while the window still exists. With both entries gone, events still
    // queued for it find no HWND and are dropped.
    g_screen->byId.erase(SDL_GetWindowID(win));
    g_screen->windows.erase(hwnd);
    SDL_DestroyWindow(win);
}

void ShowWin(void*, HWND hwnd, int command) {
    SDL_Window* win = WindowOf(hwnd);
    if (!win) return;
    // The style is read again because it may have changed since CreateWin. The frame and the hit
    // test must both follow it, as a captioned window is dragged by its system frame.
    bool captioned = (static_cast<DWORD>(::GetWindowLongPtr(hwnd, GWL_STYLE)) & WS_CAPTION) != 0;
    SDL_SetWindowBordered(win, captioned ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowHitTest(win, captioned ? nullptr : HitTest, hwnd);
    switch (command) {
        case SW_HIDE:
            SDL_HideWindow(win);
            break;
        case SW_SHOWMINIMIZED:
            SDL_MinimizeWindow(win);
            break;
        case SW_SHOWMAXIMIZED:
            SDL_ShowWindow(win);
            SDL_MaximizeWindow(win);
            break;
        default:
            SDL_ShowWindow(win);
            SDL_RestoreWindow(win);
            break;
    }
    ::InvalidateRect(hwnd, nullptr, FALSE);
}

void MoveWin(void*, HWND hwnd, const RECT* rect) {
    SDL_Window* win = WindowOf(hwnd);
    if (!win) return;
    SDL_SetWindowPosition(win, rect->left, rect->top);
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (w > 0 && h > 0) SDL_SetWindowSize(win, w, h);
}

void SetTitle(void*, HWND hwnd, const char* title) {
    if (SDL_Window* win = WindowOf(hwnd)) SDL_SetWindowTitle(win, title ? title : "");
}

void RaiseWin(void*, HWND hwnd) {
    if (SDL_Window* win = WindowOf(hwnd)) SDL_RaiseWindow(win);
}

BOOL WorkArea(void*, RECT* workArea, SIZE* screen) {
    SDL_Rect usable, bounds;
    // Only display 0 is asked. Both outputs are left untouched when SDL fails or reports an empty
    // area.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || SDL_GetDisplayBounds(0, &bounds) != 0) return FALSE;
    if (usable.w <= 0 || usable.h <= 0) return FALSE;
    *workArea = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    *screen = SIZE{bounds.w, bounds.h};
    return TRUE;
}

BOOL CursorPos(void*, POINT* point) {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    *point = POINT{x, y};
    return TRUE;
}

// Windows key codes for letters are the ASCII values of the capitals, so SDL's 'c' becomes 'C'
// whether or not Shift is down. 0 means no match, and HandleEvent then posts nothing.
WPARAM KeyFromSdl(SDL_Keycode k) {
    if (k >= 'a' && k <= 'z') return static_cast<WPARAM>(k - 'a' + 'A');
    if (k >= '0' && k <= '9') return static_cast<WPARAM>(k);
    switch (k) {
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_END:
            return VK_END;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        default:
            return 0;
    }
}

// Reads SDL's state at the time of handling, not the state stored with an event.
WPARAM MouseKeys() {
    Uint32 b = SDL_GetMouseState(nullptr, nullptr);
    SDL_Keymod m = SDL_GetModState();
    WPARAM w = 0;
    if (b & SDL_BUTTON_LMASK) w |= MK_LBUTTON;
    if (b & SDL_BUTTON_RMASK) w |= MK_RBUTTON;
    if (m & KMOD_SHIFT) w |= MK_SHIFT;
    if (m & KMOD_CTRL) w |= MK_CONTROL;
    return w;
}

// Keys go to the window with the layer's focus when it is one of ours, as on Windows.
HWND KeyTarget(Uint32 windowId) {
    HWND focus = ::GetFocus();
    if (focus && WindowOf(focus)) return focus;
    return HwndOf(windowId);
}

// Input is posted, so its handlers run from the message loop and not inside the SDL event loop;
// size, position and focus changes are made at once.
void HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT: {
            HWND hwnd = HwndOf(e.window.windowID);
            if (!hwnd) return;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    ::PostMessage(hwnd, WM_CLOSE, 0, 0);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    ::InvalidateRect(hwnd, nullptr, FALSE);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    RECT rc{};
                    ::GetClientRect(hwnd, &rc);
                    // A change made by MoveWin comes back from SDL as this event. When both sizes
                    // already agree nothing is done, otherwise the two sides could go on answering
                    // each other. The client area starts at 0, so right and bottom are its width
                    // and height.
                    if (rc.right != e.window.data1 || rc.bottom != e.window.data2)
                        ::SetWindowPos(hwnd, nullptr, 0, 0, e.window.data1, e.window.data2,
                                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                    break;
                }
                case SDL_WINDOWEVENT_MOVED: {
                    RECT rc{};
                    ::GetWindowRect(hwnd, &rc);
                    if (rc.left != e.window.data1 || rc.top != e.window.data2)
                        ::SetWindowPos(hwnd, nullptr, e.window.data1, e.window.data2, 0, 0,
                                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                    break;
                }
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // A window that never activates (a tooltip) leaves the focus where it was.
                    if (::GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) break;
                    if (::GetForegroundWindow() != hwnd) ::SetForegroundWindow(hwnd);
                    if (::GetFocus() != hwnd) ::SetFocus(hwnd);
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    ::PostMessage(hwnd, WM_MOUSELEAVE, 0, 0);
                    break;
                default:
                    break;
            }
            return;
        }
        case SDL_MOUSEMOTION:
            if (HWND hwnd = HwndOf(e.motion.windowID))
                ::PostMessage(hwnd, WM_MOUSEMOVE, MouseKeys(), MAKELPARAM(e.motion.x, e.motion.y));
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HWND hwnd = HwndOf(e.button.windowID);
            if (!hwnd) return;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            LPARAM pt = MAKELPARAM(e.button.x, e.button.y);
            if (e.button.button == SDL_BUTTON_LEFT) {
                // From the second click of a run on, a press is sent as a double click in place of
                // a plain press.
                UINT msg = down ? (e.button.clicks >= 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
                ::PostMessage(hwnd, msg, MouseKeys(), pt);
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                ::PostMessage(hwnd, down ? WM_RBUTTONDOWN : WM_RBUTTONUP, MouseKeys(), pt);
                if (!down) {
                    POINT sp{e.button.x, e.button.y};
                    ::ClientToScreen(hwnd, &sp);
                    ::PostMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                                  MAKELPARAM(sp.x, sp.y));
                }
            }
            return;
        }
        case SDL_MOUSEWHEEL: {
            HWND hwnd = HwndOf(e.wheel.windowID);
            if (!hwnd) return;
            // Wheel messages carry the screen position, unlike the other mouse messages. One notch
            // counts 120, so two notches down give -240.
            int x = 0, y = 0;
            SDL_GetGlobalMouseState(&x, &y);
            ::PostMessage(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseKeys()), e.wheel.y * 120),
                          MAKELPARAM(x, y));
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            HWND hwnd = KeyTarget(e.key.windowID);
            WPARAM vk = KeyFromSdl(e.key.keysym.sym);
            // Characters are not made from keys here; they come with SDL_TEXTINPUT.
            if (hwnd && vk) ::PostMessage(hwnd, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, 0);
            return;
        }
        case SDL_TEXTINPUT: {
            HWND hwnd = KeyTarget(e.text.windowID);
            if (!hwnd) return;
            // Each UTF-8 character becomes one WM_CHAR with its whole code point, even above
            // 0xFFFF, where Windows would send two halves.
            const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text.text);
            while (*p) {
                uint32_t cp = *p;
                // The lead byte tells the length, and its low bits start the code point. For "é",
                // bytes C3 A9, C3 >> 5 is 6, so the length is 2; C3 & 1F is 3, and (3 << 6) | 29
                // gives E9, all in hex but the shifts.
                int len = cp < 0x80 ? 1 : (cp >> 5) == 6 ? 2 : (cp >> 4) == 14 ? 3 : 4;
                cp = len == 1 ? cp : len == 2 ? (cp & 0x1F) : len == 3 ? (cp & 0x0F) : (cp & 0x07);
                for (int i = 1; i < len && p[i]; ++i) cp = (cp << 6) | (p[i] & 0x3F);
                ::PostMessage(hwnd, WM_CHAR, cp, 0);
                p += len;
            }
            return;
        }
        default:
            return;
    }
}

// 0 stands for no answer, the same as when ShowScreenMessageBox cannot make its window.
int MessageBoxOnScreen(void*, HWND owner, const char* text, const char* caption, UINT type) {
    // Without a display nobody could answer: the layer then gives its safe answer.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) return 0;
    return ShowScreenMessageBox(owner, text, caption, type);
}

void WaitEvents(void*, int timeoutMs) {
    SDL_Event e;
    // A negative timeout waits without end, until an event such as the one from Wake arrives.
    int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
    if (!got) return;
    do {
        if (g_screen && e.type != g_screen->wakeEvent) HandleEvent(e);
    } while (SDL_PollEvent(&e));
}

void Wake(void*) {
    if (!g_screen) return;
    SDL_Event e{};
    e.type = g_screen->wakeEvent;
    SDL_PushEvent(&e);
}

}  // namespace

bool InstallScreenBackend() {
    if (g_screen) return true;
    // With this, the click that brings a window to the front also acts on what it hits; SDL would
    // otherwise swallow it. The hints are set before SDL's video starts, as some are read only
    // then.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Window surfaces are plain memory: the kit paints with cairo and needs no GL context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Video that is already up is used as it is. On failure g_screen stays null, so a later call
    // can try again.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return false;
    g_screen = new Screen;
    g_screen->wakeEvent = SDL_RegisterEvents(1);
    WinBackend backend{};
    backend.context = g_screen;
    backend.create_window = CreateWin;
    backend.destroy_window = DestroyWin;
    backend.show_window = ShowWin;
    backend.move_window = MoveWin;
    backend.set_title = SetTitle;
    backend.raise_window = RaiseWin;
    backend.message_box = MessageBoxOnScreen;
    backend.get_work_area = WorkArea;
    backend.get_cursor_pos = CursorPos;
    backend.wait_events = WaitEvents;
    backend.wake = Wake;
    SetWinBackend(&backend);
    return true;
}

void UninstallScreenBackend() {
    if (!g_screen) return;
    // Taken away first, so the layer no longer calls into a screen that is being torn down.
    SetWinBackend(nullptr);
    for (auto& w : g_screen->windows) SDL_DestroyWindow(w.second);
    delete g_screen;
    g_screen = nullptr;
    // SDL video stays up: the display libraries it loaded keep their state until the process
    // ends, and a later install reuses it.
}

bool IsScreenBackendInstalled() {
    return g_screen != nullptr;
}

const char* GetScreenDriverName() {
    const char* name = g_screen ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

void PresentOnScreen(HWND hWnd, void* cairoSurface, const RECT& /*rcPainted*/) {
    SDL_Window* win = WindowOf(hWnd);
    if (!win || !cairoSurface) return;
    auto* surface = static_cast<cairo_surface_t*>(cairoSurface);
    // Fetched on every call, because a resize makes the old one invalid. It belongs to the window
    // and must not be freed here.
    SDL_Surface* target = SDL_GetWindowSurface(win);
    if (!target) return;
    // Wraps cairo's pixels without copying them, so the cairo surface must stay alive until the
    // blit is done; SDL_FreeSurface then frees the wrapper and leaves the pixels to their owner.
    // The whole surface is copied, whatever part was painted.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface), 32, cairo_image_surface_get_stride(surface),
        SDL_PIXELFORMAT_ARGB8888);
    if (!src) return;
    SDL_BlitSurface(src, nullptr, target, nullptr);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(win);
}

}  // namespace DuiLib
