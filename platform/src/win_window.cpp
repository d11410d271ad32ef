// Window classes, creation and destruction, window data, titles, lookup by class, owner and parent.
#include <algorithm>
#include <cstring>

#include "win_internal.h"

using namespace vdwin;

namespace {

std::string lowerAscii(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The default rectangle of a top-level window: a cascade inside the work area.
void defaultRect(int& x, int& y, int& width, int& height) {
    RECT area{};
    queryWorkArea(&area, nullptr);
    const int areaWidth = area.right - area.left;
    const int areaHeight = area.bottom - area.top;
    if (x == CW_USEDEFAULT) {
        x = area.left + areaWidth / 16;
        y = area.top + areaHeight / 16;
    }
    if (width == CW_USEDEFAULT) {
        width = areaWidth * 3 / 4;
        height = areaHeight * 3 / 4;
    }
}

// Copies at most size-1 bytes of `text` into `buffer`, never cutting a UTF-8 sequence in two.
int copyText(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// Drops a window whose creation failed before WM_CREATE: no WM_DESTROY, as on Windows.
void discardWindow(const std::shared_ptr<Window>& w) {
    {
        std::lock_guard<std::mutex> lock(w->queue->mu);
        w->refusesCalls = true;
    }
    releaseCalls(*w->queue, w->handle);
    WinBackend backend = backendFor(w->queue.get());
    bool native;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        native = w->native;
        r.windows.erase(reinterpret_cast<uintptr_t>(w->handle));
    }
    if (native && backend.destroy_window) backend.destroy_window(backend.context, w->handle);
}

std::vector<std::shared_ptr<Window>> windowsWhere(const std::function<bool(const Window&)>& match) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::vector<std::shared_ptr<Window>> found;
    for (auto& [key, w] : r.windows)
        if (!w->destroying && match(*w)) found.push_back(w);
    return found;
}

// WM_DESTROY to the window, then its children, then WM_NCDESTROY children first (as on Windows).
void destroyTree(const std::shared_ptr<Window>& w) {
    callProcedure(*w, WM_DESTROY, 0, 0);
    HWND h = w->handle;
    for (auto& child : windowsWhere([h](const Window& c) { return isChildLocked(c) && c.parent == h; })) {
        {
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mu);
            if (child->destroying) continue;
            child->destroying = true;
        }
        {
            std::lock_guard<std::mutex> lock(child->queue->mu);
            child->refusesCalls = true;
        }
        releaseCalls(*child->queue, child->handle);
        destroyTree(child);
    }
    WinBackend backend = backendFor(w->queue.get());
    bool native;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        native = w->native;
        w->native = false;
        if (r.focus && isWithinLocked(r, r.focus, h)) r.focus = nullptr;
        if (r.capture == h) r.capture = nullptr;
    }
    if (native && backend.destroy_window) backend.destroy_window(backend.context, h);
    {
        std::lock_guard<std::mutex> lock(w->queue->mu);
        auto& timers = w->queue->timers;
        timers.erase(
            std::remove_if(timers.begin(), timers.end(), [h](const Timer& t) { return t.hwnd == h; }),
            timers.end());
    }
    callProcedure(*w, WM_NCDESTROY, 0, 0);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    r.windows.erase(reinterpret_cast<uintptr_t>(h));
}

}  // namespace

namespace vdwin {

BOOL destroyOnThread(HWND window) {
    std::shared_ptr<Window> w = lookup(window);
    if (!w) return FALSE;
    HWND owner;
    bool wasActive;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        if (w->destroying) return TRUE;
        w->destroying = true;
        owner = w->owner;
        wasActive = r.active == window;
    }
    {
        std::lock_guard<std::mutex> lock(w->queue->mu);
        w->refusesCalls = true;
    }
    releaseCalls(*w->queue, window);

    // Owned windows go first.
    for (auto& owned :
         windowsWhere([window](const Window& o) { return !isChildLocked(o) && o.owner == window; }))
        DestroyWindow(owned->handle);
    destroyTree(w);

    if (wasActive) {
        Registry& r = registry();
        std::unique_lock<std::mutex> lock(r.mu);
        if (r.active == window) r.active = nullptr;
        std::shared_ptr<Window> o = lookupLocked(r, owner);
        bool canActivate = o && !o->destroying && !(o->style & WS_DISABLED) && isVisibleLocked(r, *o);
        lock.unlock();
        if (canActivate) SetActiveWindow(owner);
    }
    return TRUE;
}

}  // namespace vdwin

ATOM RegisterClass(const WNDCLASS* windowClass) {
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        !*windowClass->lpszClassName)
        return 0;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::string key = lowerAscii(windowClass->lpszClassName);
    if (r.classes.count(key)) return 0;
    r.classes[key] = WindowClass{windowClass->lpszClassName, windowClass->lpfnWndProc, windowClass->style};
    return static_cast<ATOM>(0xC000 + (r.classes.size() & 0x3FFF));
}

BOOL UnregisterClass(const char* className) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.classes.erase(lowerAscii(className)) ? TRUE : FALSE;
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                    int width, int height, HWND parent, void* param) {
    const bool child = (style & WS_CHILD) != 0;
    if (child && !parent) return nullptr;
    if (!child && (x == CW_USEDEFAULT || width == CW_USEDEFAULT)) defaultRect(x, y, width, height);
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    width = std::max(width, 0);
    height = std::max(height, 0);

    auto w = std::make_shared<Window>();
    w->queue = currentQueue();
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        auto cls = r.classes.find(lowerAscii(className));
        if (cls == r.classes.end()) return nullptr;
        if (parent && !lookupLocked(r, parent)) return nullptr;
        w->handle = reinterpret_cast<HWND>(r.nextHandle);
        r.nextHandle += 8;
        w->className = cls->second.name;
        w->procedure = cls->second.procedure;
        w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
        w->exStyle = exStyle;
        if (child)
            w->parent = parent;
        else if (parent)
            w->owner = rootLocked(r, parent);  // an owner is always a top-level window
        w->rect = RECT{x, y, x + width, y + height};
        w->normalRect = w->rect;
        r.windows[reinterpret_cast<uintptr_t>(w->handle)] = w;
    }
    HWND h = w->handle;
    CREATESTRUCT cs{param, parent, height, width, y, x, style, title, w->className.c_str(), exStyle};
    if (!callProcedure(*w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        discardWindow(w);
        return nullptr;
    }
    WinBackend backend = backendFor(w->queue.get());
    if (!child && backend.create_window) {
        if (backend.create_window(backend.context, h, style, exStyle, &w->rect, title ? title : "") != 0) {
            discardWindow(w);
            return nullptr;
        }
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        w->native = true;
    }
    if (callProcedure(*w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (!IsWindow(h)) return nullptr;
    RECT rect{};
    GetClientRect(h, &rect);
    SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rect.right, rect.bottom));
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(x, y));
    if (style & WS_MAXIMIZE)
        ShowWindow(h, SW_SHOWMAXIMIZED);
    else if (style & WS_MINIMIZE)
        ShowWindow(h, SW_SHOWMINIMIZED);
    else if (style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    return IsWindow(h) ? h : nullptr;
}

BOOL DestroyWindow(HWND window) {
    return static_cast<BOOL>(
        runOnWindowThread(window, [window] { return static_cast<LRESULT>(destroyOnThread(window)); }));
}

BOOL IsWindow(HWND window) {
    if (!window) return FALSE;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    return lookupLocked(r, window) ? TRUE : FALSE;
}

LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

intptr_t GetWindowLongPtr(HWND window, int index) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    if (!w) return 0;
    switch (index) {
        case GWLP_USERDATA:
            return w->userData;
        case GWLP_WNDPROC:
            return reinterpret_cast<intptr_t>(w->procedure);
        case GWL_STYLE: {
            DWORD style = w->style;
            if (w->sizeState == SIZE_MAXIMIZED) style |= WS_MAXIMIZE;
            if (w->sizeState == SIZE_MINIMIZED) style |= WS_MINIMIZE;
            return static_cast<intptr_t>(style);
        }
        case GWL_EXSTYLE:
            return static_cast<intptr_t>(w->exStyle);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<intptr_t>(isChildLocked(*w) ? w->parent : w->owner);
        default:
            return 0;
    }
}

intptr_t SetWindowLongPtr(HWND window, int index, intptr_t value) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    if (!w) return 0;
    intptr_t old = 0;
    switch (index) {
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        case GWLP_WNDPROC:
            if (!value) return 0;
            old = reinterpret_cast<intptr_t>(w->procedure);
            w->procedure = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_STYLE:
            // Visibility and the show state are kept by ShowWindow; the other bits are the caller's.
            old = static_cast<intptr_t>(w->style);
            w->style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE)) |
                       (w->style & WS_VISIBLE);
            break;
        case GWL_EXSTYLE:
            old = static_cast<intptr_t>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            break;
        case GWLP_HWNDPARENT:
            if (isChildLocked(*w)) return 0;
            old = reinterpret_cast<intptr_t>(w->owner);
            w->owner = rootLocked(r, reinterpret_cast<HWND>(value));
            break;
        default:
            return 0;
    }
    return old;
}

int GetClassName(HWND window, char* buffer, int size) {
    std::shared_ptr<Window> w = lookup(window);
    return w ? copyText(w->className, buffer, size) : 0;
}

BOOL SetWindowText(HWND window, const char* text) {
    return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND window, char* buffer, int size) {
    std::shared_ptr<Window> w = lookup(window);
    if (!w || !buffer || size <= 0) return 0;
    if (onOwnThread(*w))
        return static_cast<int>(
            SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
    // Another thread's window: its stored title, without a call into that thread (as on Windows).
    std::string title;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        title = w->title;
    }
    return copyText(title, buffer, size);
}

HWND FindWindow(const char* className, const char* title) {
    std::string wanted = lowerAscii(className);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    for (auto& [key, w] : r.windows) {
        if (w->destroying || isChildLocked(*w)) continue;
        if (className && lowerAscii(w->className.c_str()) != wanted) continue;
        if (title && w->title != title) continue;
        return w->handle;
    }
    return nullptr;
}

HWND GetParent(HWND window) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    if (!w) return nullptr;
    return isChildLocked(*w) ? w->parent : w->owner;
}

HWND SetParent(HWND window, HWND parent) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    if (!w || window == parent) return nullptr;
    if (parent && (!lookupLocked(r, parent) || isWithinLocked(r, parent, window))) return nullptr;
    HWND old = isChildLocked(*w) ? w->parent : nullptr;
    w->parent = parent;
    if (parent)
        w->style |= WS_CHILD;
    else
        w->style &= ~WS_CHILD;
    return old;
}

HWND GetWindow(HWND window, UINT relation) {
    if (relation != GW_OWNER) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    return w && !isChildLocked(*w) ? w->owner : nullptr;
}

HWND GetAncestor(HWND window, UINT relation) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    if (!w) return nullptr;
    switch (relation) {
        case GA_PARENT:
            return isChildLocked(*w) ? w->parent : nullptr;
        case GA_ROOT:
            return rootLocked(r, window);
        case GA_ROOTOWNER: {
            HWND h = rootLocked(r, window);
            for (int depth = 0; depth < 256; ++depth) {  // bounded: owner chains are short
                std::shared_ptr<Window> o = lookupLocked(r, h);
                if (!o || !o->owner || !lookupLocked(r, o->owner)) break;
                h = rootLocked(r, o->owner);
            }
            return h;
        }
        default:
            return nullptr;
    }
}

BOOL IsChild(HWND parent, HWND window) {
    if (!parent || parent == window) return FALSE;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    return isWithinLocked(r, window, parent) ? TRUE : FALSE;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Window> w = lookup(window);
    if (!w) return 0;
    switch (message) {
        case WM_NCCREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            if (cs && cs->lpszName) {
                Registry& r = registry();
                std::lock_guard<std::mutex> lock(r.mu);
                w->title = cs->lpszName;
            }
            return TRUE;
        }
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            bool native;
            {
                Registry& r = registry();
                std::lock_guard<std::mutex> lock(r.mu);
                w->title = text ? text : "";
                native = w->native;
            }
            WinBackend backend = backendFor(w->queue.get());
            if (native && backend.set_title) backend.set_title(backend.context, window, text ? text : "");
            return TRUE;
        }
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            std::string title;
            {
                Registry& r = registry();
                std::lock_guard<std::mutex> lock(r.mu);
                title = w->title;
            }
            if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(title.size());
            return copyText(title, reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                HWND focus = GetFocus();
                if (!focus || !(focus == window || IsChild(window, focus))) SetFocus(window);
            }
            return 0;
        case WM_NCACTIVATE:
            return TRUE;
        case WM_MOUSEACTIVATE:
            return MA_ACTIVATE;
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessage(window, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(window, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(window, SW_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(window, SW_RESTORE);
                    break;
            }
            return 0;
        default:
            return 0;
    }
}
