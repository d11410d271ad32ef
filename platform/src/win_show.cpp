// Show states, enabling, activation (the foreground window), focus and mouse capture.
#include "win_internal.h"

using namespace vdwin;

namespace {

// What a show command asks for by itself; showOnThread then adjusts it for child windows and for
// restoring to maximized.
struct ShowPlan {
    bool visible;
    int state;  // SIZE_* to reach, or -1 to keep
    bool activate;
};

// An unknown command returns false and leaves the plan unset, so the caller must not read it then.
bool planFor(int command, ShowPlan* plan) {
    switch (command) {
        case SW_HIDE:
            *plan = {false, -1, false};
            return true;
        case SW_SHOWNORMAL:
            *plan = {true, SIZE_RESTORED, true};
            return true;
        case SW_RESTORE:
            *plan = {true, SIZE_RESTORED, true};
            return true;
        case SW_SHOWNOACTIVATE:
            *plan = {true, SIZE_RESTORED, false};
            return true;
        // Keeps the size state: a hidden window that was minimized comes back minimized.
        case SW_SHOW:
            *plan = {true, -1, true};
            return true;
        case SW_SHOWNA:
            *plan = {true, -1, false};
            return true;
        case SW_SHOWMINIMIZED:
            *plan = {true, SIZE_MINIMIZED, true};
            return true;
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            *plan = {true, SIZE_MINIMIZED, false};
            return true;
        case SW_SHOWMAXIMIZED:
            *plan = {true, SIZE_MAXIMIZED, true};
            return true;
        default:
            return false;
    }
}

// Turns the reached state back into one of four commands for the backend. Being hidden outranks
// the size state, which is why visibility is tested first.
int backendCommand(bool visible, unsigned state) {
    if (!visible) return SW_HIDE;
    if (state == SIZE_MAXIMIZED) return SW_SHOWMAXIMIZED;
    if (state == SIZE_MINIMIZED) return SW_SHOWMINIMIZED;
    return SW_SHOWNORMAL;
}

// The window that takes activation when `window` stops being active: its owner when that can.
void passActivationOn(HWND window) {
    HWND next = nullptr;
    bool wasActive;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        wasActive = r.active == window;
        std::shared_ptr<Window> w = lookupLocked(r, window);
        std::shared_ptr<Window> o = w ? lookupLocked(r, w->owner) : nullptr;
        // The owner qualifies only if it is visible, enabled and not being destroyed; otherwise
        // nothing becomes active.
        if (o && !o->destroying && !(o->style & WS_DISABLED) && isVisibleLocked(r, *o)) next = o->handle;
    }
    if (wasActive) {
        if (next)
            SetActiveWindow(next);
        else
            activateOnThread(nullptr);
    } else {
        // A window that was not active can still hold the focus, directly or through a child, as
        // when a focused control is hidden. Only the focus is dropped then, and the active window
        // stays.
        HWND focus = GetFocus();
        if (focus && (focus == window || IsChild(window, focus))) focusOnThread(nullptr);
    }
}

// Changes the window's state under the registry lock, keeps before and after copies, then sends
// messages and calls the backend with the lock released, since procedures may call back into
// functions that take it. The result tells whether the window was visible before, not whether the
// command succeeded.
LRESULT showOnThread(HWND window, int command) {
    std::shared_ptr<Window> w = lookup(window);
    ShowPlan plan;
    if (!w || !planFor(command, &plan)) return FALSE;
    RECT work{};
    queryWorkArea(&work, nullptr);

    bool wasVisible, child, native;
    unsigned oldState, newState;
    RECT oldRect, newRect;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        wasVisible = (w->style & WS_VISIBLE) != 0;
        child = isChildLocked(*w);
        oldState = newState = w->sizeState;
        oldRect = w->rect;
        // Child windows only change visibility here; they take neither a size state nor
        // activation.
        if (child) {
            plan.state = -1;
            plan.activate = false;
        }
        // A window that was maximized and then minimized returns to maximized on SW_RESTORE,
        // whereas SW_SHOWNORMAL takes it straight to its normal rectangle.
        if (command == SW_RESTORE && oldState == SIZE_MINIMIZED && w->restoreToMaximized)
            plan.state = SIZE_MAXIMIZED;
        if (plan.visible)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        // The sign test must come before the cast: -1 as unsigned would be a huge value, differ
        // from the old state and be stored as a new one.
        if (plan.state >= 0 && static_cast<unsigned>(plan.state) != oldState) {
            newState = static_cast<unsigned>(plan.state);
            // Saved only when leaving the restored state, and before the next line overwrites the
            // rectangle. Going from maximized to minimized thus keeps the earlier normal
            // rectangle. Minimizing itself leaves `rect` unchanged.
            if (oldState == SIZE_RESTORED) w->normalRect = w->rect;
            if (newState == SIZE_MAXIMIZED) w->rect = work;
            if (newState == SIZE_RESTORED) w->rect = w->normalRect;
            w->restoreToMaximized = newState == SIZE_MINIMIZED ? oldState == SIZE_MAXIMIZED : false;
            w->sizeState = newState;
        }
        newRect = w->rect;
        native = w->native;
    }
    const bool visibilityChanged = wasVisible != plan.visible;
    const bool stateChanged = oldState != newState;
    // Position and size are compared apart: {0, 0, 100, 50} to {20, 20, 120, 70} is a move without
    // a resize, so `moved` is set and `sized` is not.
    const bool moved = oldRect.left != newRect.left || oldRect.top != newRect.top;
    const bool sized = oldRect.right - oldRect.left != newRect.right - newRect.left ||
                       oldRect.bottom - oldRect.top != newRect.bottom - newRect.top;

    // The shared pointer keeps the Window object alive through the calls below even if a procedure
    // destroys the window.
    if (visibilityChanged) callProcedure(*w, WM_SHOWWINDOW, plan.visible ? TRUE : FALSE, 0);
    WinBackend backend = backendFor(w->queue.get());
    if (native && (visibilityChanged || stateChanged) && backend.show_window)
        backend.show_window(backend.context, window, backendCommand(plan.visible, newState));
    if (native && (moved || sized) && backend.move_window)
        backend.move_window(backend.context, window, &newRect);
    if (moved) callProcedure(*w, WM_MOVE, 0, MAKELPARAM(newRect.left, newRect.top));
    if (stateChanged || sized) {
        const bool minimized = newState == SIZE_MINIMIZED;
        callProcedure(*w, WM_SIZE, newState,
                      minimized ? 0 : MAKELPARAM(newRect.right - newRect.left, newRect.bottom - newRect.top));
    }
    if (plan.visible && (visibilityChanged || stateChanged)) InvalidateRect(window, nullptr, TRUE);
    // Hiding, or minimizing without activation, gives up activation. SW_SHOWMINIMIZED does not,
    // because its plan activates the window.
    if (!plan.visible || (newState == SIZE_MINIMIZED && !plan.activate)) passActivationOn(window);
    if (plan.activate && plan.visible && !child) activateOnThread(window);
    return wasVisible ? TRUE : FALSE;
}

}  // namespace

namespace vdwin {

// Makes the root of `window` active, or nothing when it is null, and returns the previously active
// window. nullptr is ambiguous: it means a refused window (unknown, disabled, being destroyed) or
// that none was active before.
HWND activateOnThread(HWND window) {
    HWND old;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        if (window) {
            window = rootLocked(r, window);
            std::shared_ptr<Window> w = lookupLocked(r, window);
            if (!w || w->destroying || (w->style & WS_DISABLED)) return nullptr;
        }
        old = r.active;
        if (old == window) return old;
        // Stored before any message is sent, so a handler that asks GetActiveWindow already sees
        // the new window. Activating the same window again returns above without messages.
        r.active = window;
    }
    if (old && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    }
    if (window) {
        SendMessage(window, WM_NCACTIVATE, TRUE, 0);
        SendMessage(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
        HWND focus = GetFocus();
        // The handlers just called may have activated another window or placed the focus inside
        // this one. The default focus is set only if neither happened. As the root is active at
        // this point, focusOnThread does not activate again.
        if (GetActiveWindow() == window && (!focus || !(focus == window || IsChild(window, focus))))
            focusOnThread(window);
    } else if (GetFocus()) {
        focusOnThread(nullptr);
    }
    return old;
}

// Moves the focus, activating the window's root first if needed. It returns nullptr for an unknown
// or disabled window, or when the root did not become active.
HWND focusOnThread(HWND window) {
    const HWND before = GetFocus();  // what the caller saw, even when activation moves it first
    if (window) {
        std::shared_ptr<Window> w = lookup(window);
        if (!w || !IsWindowEnabled(window)) return nullptr;
        HWND root = GetAncestor(window, GA_ROOT);
        // Focusing a control in an inactive window usually goes in two steps: activation puts the
        // focus on the root, then the code below moves it from the root to the control. That is
        // why `before` rather than `old` is returned.
        if (GetActiveWindow() != root) {
            activateOnThread(root);
            if (GetActiveWindow() != root) return nullptr;
        }
    }
    HWND old;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        old = r.focus;
        if (old == window) return before;
        r.focus = window;
    }
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // Skipped if the WM_KILLFOCUS handler moved the focus elsewhere, so a window is not told it
    // has a focus it already lost.
    if (window && GetFocus() == window) SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return before;
}

}  // namespace vdwin

BOOL ShowWindow(HWND window, int command) {
    return static_cast<BOOL>(runOnWindowThread(window, [=] { return showOnThread(window, command); }));
}

BOOL IsWindowVisible(HWND window) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    return w && isVisibleLocked(r, *w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    return w && w->sizeState == SIZE_MINIMIZED ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    return w && w->sizeState == SIZE_MAXIMIZED ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call, so TRUE after enabling means it really
// changed.
BOOL EnableWindow(HWND window, BOOL enable) {
    return static_cast<BOOL>(runOnWindowThread(window, [=]() -> LRESULT {
        std::shared_ptr<Window> w = lookup(window);
        if (!w) return FALSE;
        bool wasDisabled;
        {
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mu);
            wasDisabled = (w->style & WS_DISABLED) != 0;
            if (enable)
                w->style &= ~WS_DISABLED;
            else
                w->style |= WS_DISABLED;
        }
        // Already in the requested state: no focus change and no WM_ENABLE.
        if (wasDisabled == !enable) return wasDisabled;
        if (!enable) {
            HWND focus = GetFocus();
            // The focus leaves a disabled window and its children before WM_ENABLE is sent. The
            // style bit is already set, so a handler cannot focus the window again. The active
            // window is not changed here.
            if (focus && (focus == window || IsChild(window, focus))) focusOnThread(nullptr);
        }
        callProcedure(*w, WM_ENABLE, enable ? TRUE : FALSE, 0);
        return wasDisabled;
    }));
}

BOOL IsWindowEnabled(HWND window) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND SetFocus(HWND window) {
    // Without a window there is no owning thread to run on, so the focus is cleared on the calling
    // thread.
    if (!window) return focusOnThread(nullptr);
    return reinterpret_cast<HWND>(
        runOnWindowThread(window, [=] { return reinterpret_cast<LRESULT>(focusOnThread(window)); }));
}

HWND GetFocus() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.focus;
}

HWND SetActiveWindow(HWND window) {
    if (!window) return activateOnThread(nullptr);
    return reinterpret_cast<HWND>(
        runOnWindowThread(window, [=] { return reinterpret_cast<LRESULT>(activateOnThread(window)); }));
}

HWND GetActiveWindow() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.active;
}

// Works on the root of the given window. TRUE means that the root exists, not that it became
// active.
BOOL SetForegroundWindow(HWND window) {
    HWND root = GetAncestor(window, GA_ROOT);
    return static_cast<BOOL>(runOnWindowThread(root, [root]() -> LRESULT {
        HWND target = root;
        bool native = false;
        {
            // A disabled window stands behind a modal window it owns: that one comes forward.
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mu);
            std::shared_ptr<Window> w = lookupLocked(r, root);
            if (!w) return FALSE;
            if (w->style & WS_DISABLED) {
                // Looks only at windows owned directly by the root. If several qualify, the last
                // one in the registry's order is taken; if none does, the target stays the root.
                for (auto& [key, o] : r.windows)
                    if (o->owner == root && !isChildLocked(*o) && !o->destroying &&
                        !(o->style & WS_DISABLED) && isVisibleLocked(r, *o))
                        target = o->handle;
            }
            // Read again for the final target, which may be an owned window rather than the root.
            std::shared_ptr<Window> t = lookupLocked(r, target);
            native = t && t->native;
        }
        activateOnThread(target);
        std::shared_ptr<Window> t = lookup(target);
        WinBackend backend = t ? backendFor(t->queue.get()) : WinBackend{};
        if (native && backend.raise_window) backend.raise_window(backend.context, target);
        return TRUE;
    }));
}

// The registry keeps a single active window, so foreground and active are the same here.
HWND GetForegroundWindow() {
    return GetActiveWindow();
}

// Raises the root through the backend without touching activation or focus. A window that is not
// native has nothing to raise but still gets TRUE.
BOOL BringWindowToTop(HWND window) {
    HWND root = GetAncestor(window, GA_ROOT);
    return static_cast<BOOL>(runOnWindowThread(root, [root]() -> LRESULT {
        std::shared_ptr<Window> w = lookup(root);
        if (!w) return FALSE;
        bool native;
        {
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mu);
            native = w->native;
        }
        WinBackend backend = backendFor(w->queue.get());
        if (native && backend.raise_window) backend.raise_window(backend.context, root);
        return TRUE;
    }));
}

// Returns the previous holder. An invalid handle gives nullptr and leaves the capture as it was.
HWND SetCapture(HWND window) {
    if (!IsWindow(window)) return nullptr;
    HWND old;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        old = r.capture;
        r.capture = window;
    }
    // Sent after the new holder is stored and the lock released, so GetCapture in the handler
    // gives the new window. Capturing again for the same window sends nothing.
    if (old && old != window) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
}

BOOL ReleaseCapture() {
    HWND old;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        old = r.capture;
        r.capture = nullptr;
    }
    // The capture is already cleared, so a handler that calls ReleaseCapture again finds none and
    // the messages do not loop.
    if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.capture;
}
