// Invalidation and painting: WM_PAINT is generated for a visible window with a pending region once
// nothing else waits, and BeginPaint / EndPaint hand the region to the procedure and the backend.
#include "win_internal.h"

using namespace vdwin;

namespace {

// Reduces the window's outer rectangle to one starting at 0,0, so no frame is subtracted: a rect
// of {10, 20, 110, 70} gives {0, 0, 100, 50}.
RECT clientRect(const Window& w) {
    return RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
}

// Grows `into` to the bounding box of both, which may cover ground in neither: {0, 0, 10, 10} and
// {20, 20, 30, 30} become {0, 0, 30, 30}. An empty `into` is simply replaced.
void unite(RECT& into, const RECT& add) {
    if (IsRectEmpty(&into)) {
        into = add;
        return;
    }
    RECT u;
    UnionRect(&u, &into, &add);
    into = u;
}

}  // namespace

namespace vdwin {

// Fills in one WM_PAINT for the first window of this queue that is due. With `remove` false the
// region stays pending, so the same window is found again; the filter matches that exact handle,
// not its children.
bool takePaint(ThreadQueue& q, MSG* message, HWND filter, bool remove) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    for (auto& [key, w] : r.windows) {
        if (w->queue.get() != &q || !w->invalid || w->destroying) continue;
        if (filter && w->handle != filter) continue;
        if (!isVisibleLocked(r, *w)) continue;
        if (remove) {
            // Taken off the pending region so an unpainted window is not asked again and again.
            if (!w->paintTaken) w->paintRect = RECT{};
            // If an earlier WM_PAINT was taken but BeginPaint never ran, paintTaken is still set
            // and the new area is added to the old one, so nothing is lost.
            unite(w->paintRect, w->invalidRect);
            w->paintTaken = true;
            w->invalid = false;
            w->invalidRect = RECT{};
        }
        *message = MSG{w->handle, WM_PAINT, 0, 0, tickNow(), {}};
        return true;
    }
    return false;
}

}  // namespace vdwin

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    std::shared_ptr<Window> w;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        w = lookupLocked(r, window);
        if (!w) return FALSE;
        RECT client = clientRect(*w);
        RECT area = client;
        // A rectangle wholly outside the client area counts as success but marks nothing. A null
        // one stands for the whole client area.
        if (rect && !IntersectRect(&area, rect, &client)) return TRUE;
        unite(w->invalidRect, area);
        w->invalid = true;
        // Sticky until BeginPaint or a full validation: a later call without erase must not cancel
        // an earlier request.
        w->erase = w->erase || erase;
    }
    {
        std::lock_guard<std::mutex> lock(w->queue->mu);
        ++w->queue->events;
    }
    wakeQueue(*w->queue);
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    if (!w) return FALSE;
    // The region is one rectangle: it is cleared when the validated one covers it.
    RECT covered;
    // The union equals `rect` only if `rect` contains the pending area. With {10, 10, 20, 20}
    // pending, validating {0, 0, 50, 50} clears it, while {0, 0, 15, 15} gives a union of {0, 0,
    // 20, 20} and leaves it whole.
    if (!rect || (UnionRect(&covered, rect, &w->invalidRect) && EqualRect(&covered, rect))) {
        w->invalid = false;
        w->invalidRect = RECT{};
        w->erase = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase) {
    (void)erase;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    if (!w) return FALSE;
    RECT pending = w->invalid ? w->invalidRect : RECT{};
    // Between taking WM_PAINT and BeginPaint the area sits in paintRect, so it is added here for a
    // procedure that asks before it starts painting.
    if (w->paintTaken) unite(pending, w->paintRect);
    if (rect) *rect = pending;
    return IsRectEmpty(&pending) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND window) {
    std::shared_ptr<Window> w = lookup(window);
    if (!w) return FALSE;
    bool due;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        due = w->invalid && isVisibleLocked(r, *w);
    }
    // Sent after the registry lock is released, because the procedure's BeginPaint takes that same
    // non-recursive mutex.
    if (due) SendMessage(window, WM_PAINT, 0, 0);
    return TRUE;
}

void* BeginPaint(HWND window, PAINTSTRUCT* paint) {
    PAINTSTRUCT local{};
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<Window> w = lookupLocked(r, window);
    if (!w) return nullptr;
    // Joins the area taken with a queued WM_PAINT and whatever was invalidated since. After
    // UpdateWindow, which takes nothing off, the area may come from invalidRect alone.
    RECT area = w->paintTaken ? w->paintRect : RECT{};
    if (w->invalid) unite(area, w->invalidRect);
    local.rcPaint = area;
    local.fErase = w->erase ? TRUE : FALSE;
    w->invalid = false;
    w->invalidRect = RECT{};
    w->erase = false;
    w->paintTaken = false;
    w->paintRect = RECT{};
    if (paint) *paint = local;
    return reinterpret_cast<void*>(window);
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    std::shared_ptr<Window> w = lookup(window);
    if (!w) return FALSE;
    bool native;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        native = w->native;
    }
    WinBackend backend = backendFor(w->queue.get());
    // The area presented is the one in the caller's PAINTSTRUCT, so it must be the struct
    // BeginPaint filled. With a null one nothing is presented, yet the call returns TRUE.
    if (native && backend.present && paint) backend.present(backend.context, window, &paint->rcPaint);
    return TRUE;
}
