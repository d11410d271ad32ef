// The registry of windows, the queue of each thread and the carrying of calls between threads.
#include <exception>

#include "platform/clock.h"
#include "win_internal.h"

namespace vdwin {
namespace {

// Closes the queue of a thread that ends: its senders are released and its windows vanish (their
// procedures are not called, the objects behind them may be gone already).
void retireThread(const std::shared_ptr<ThreadQueue>& queue) {
    {
        // The retired flag goes up before the queue is closed, so a reopenQueue running in between
        // cannot open it again.
        std::lock_guard<std::mutex> lock(queue->mu);
        queue->retired = true;
        queue->posted.clear();
    }
    setQueueClosed(*queue, true);
    Registry& r = registry();
    std::vector<std::shared_ptr<Window>> gone;
    {
        // The queue's mutex is not held here; it is taken again only after the registry's is
        // released, so the two are not nested.
        std::lock_guard<std::mutex> lock(r.mu);
        for (auto it = r.windows.begin(); it != r.windows.end();) {
            if (it->second->queue == queue) {
                HWND h = it->second->handle;
                if (r.focus == h) r.focus = nullptr;
                if (r.active == h) r.active = nullptr;
                if (r.capture == h) r.capture = nullptr;
                // Keeping a reference lets the loop below still mark these windows after they have
                // left the registry.
                gone.push_back(it->second);
                it = r.windows.erase(it);
            } else {
                ++it;
            }
        }
        if (r.loopQueue == queue) r.loopQueue.reset();
        if (r.backendQueue == queue) {
            r.backendQueue.reset();
            r.hasBackend = false;
            r.backend = WinBackend{};
        }
    }
    // refusesCalls is set under the queue's mutex because carryCall reads it under that mutex
    // before queueing a call.
    std::lock_guard<std::mutex> lock(queue->mu);
    queue->timers.clear();
    for (auto& w : gone) w->refusesCalls = true;
}

// As a thread_local object, its destructor runs when the thread ends, which is what triggers
// retirement. A thread that never asked for a queue has nothing to retire.
struct ThreadHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~ThreadHolder() {
        if (queue) retireThread(queue);
    }
};
thread_local ThreadHolder t_holder;

// The fields are written under the sender's mutex, the one carryCall holds while it tests done, so
// the wake-up cannot be lost between its test and its wait. The caller must not hold that mutex.
void complete(const std::shared_ptr<SentCall>& call, LRESULT result, bool released) {
    {
        std::lock_guard<std::mutex> lock(call->sender->mu);
        call->done = true;
        call->released = released;
        call->result = result;
    }
    call->sender->cv.notify_all();
}

}  // namespace

Registry& registry() {
    // Never destroyed: detached threads (the single-instance listener) may outlive static destructors.
    static Registry* r = new Registry;
    return *r;
}

// The queue is made on a thread's first request, and the thread id is recorded then. Windows and
// calls may share ownership, so the queue can outlive its thread.
std::shared_ptr<ThreadQueue> currentQueue() {
    if (!t_holder.queue) {
        t_holder.queue = std::make_shared<ThreadQueue>();
        t_holder.queue->thread = std::this_thread::get_id();
    }
    return t_holder.queue;
}

ThreadQueue* currentQueueRaw() {
    return t_holder.queue ? t_holder.queue.get() : currentQueue().get();
}

// The caller holds the registry mutex, as for the other functions ending in Locked. An unknown
// handle gives null; the returned reference keeps the window object alive even if it is erased
// later.
std::shared_ptr<Window> lookupLocked(Registry& r, HWND window) {
    auto it = r.windows.find(reinterpret_cast<uintptr_t>(window));
    return it == r.windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> lookup(HWND window) {
    if (!window) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    return lookupLocked(r, window);
}

bool onOwnThread(const Window& window) {
    return window.queue.get() == currentQueueRaw();
}

// The procedure pointer is copied under the registry mutex and called after its release. Calling
// it with the mutex held would deadlock as soon as the procedure used lookup.
LRESULT callProcedure(const Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        procedure = window.procedure;
    }
    return procedure ? procedure(window.handle, message, wParam, lParam) : 0;
}

// Waiters on the condition variable and a backend waiting in its own way both need the signal. The
// registry mutex must be free here, because backendFor takes it.
void wakeQueue(ThreadQueue& queue) {
    queue.cv.notify_all();
    WinBackend backend = backendFor(&queue);
    if (backend.wake) backend.wake(backend.context);
}

// Queues the call on the target, then waits on this thread's own queue until complete marks it
// done. A negative timeout waits without limit. The caller must hold no queue or registry mutex.
CallOutcome carryCall(const std::shared_ptr<ThreadQueue>& target, const std::shared_ptr<Window>& window,
                      const std::shared_ptr<SentCall>& call, int timeoutMs) {
    std::shared_ptr<ThreadQueue> self = currentQueue();
    // Must be set before the call is queued: the target may finish it at once, and complete goes
    // through sender.
    call->sender = self;
    {
        std::lock_guard<std::mutex> lock(target->mu);
        // Checked under the same mutex as the push, so a call cannot slip in after the closing
        // thread has set closed and emptied the list.
        if (target->closed || (window && window->refusesCalls)) return {};
        target->sent.push_back(call);
        ++target->events;
    }
    wakeQueue(*target);

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::unique_lock<std::mutex> lock(self->mu);
    while (!call->done) {
        if (!self->sent.empty()) {
            // Serve calls sent to this thread meanwhile, so two threads sending to each other never
            // block for good.
            lock.unlock();
            serveOneSent(*self);
            lock.lock();
            continue;
        }
        if (timeoutMs < 0) {
            self->cv.wait(lock);
            continue;
        }
        // A time-out alone is not enough to give up: the call may have finished, or another call
        // may have arrived, just as the wait ended. Either case goes round the loop again.
        if (self->cv.wait_until(lock, deadline) == std::cv_status::timeout && !call->done &&
            self->sent.empty()) {
            lock.unlock();
            bool withdrawn = false;
            {
                // serveOneSent removes calls under this same mutex, so the call is either still in
                // the list and will never run once erased, or has already been taken. This
                // thread's own mutex was released first; holding both could deadlock two threads
                // withdrawing from each other.
                std::lock_guard<std::mutex> targetLock(target->mu);
                for (auto it = target->sent.begin(); it != target->sent.end(); ++it) {
                    if (*it == call) {
                        target->sent.erase(it);
                        withdrawn = true;
                        break;
                    }
                }
            }
            lock.lock();
            // A call already running cannot be withdrawn; the sender gives up on it all the same.
            if (withdrawn || !call->done) return {};
        }
    }
    return {!call->released, call->released ? 0 : call->result};
}

// On the window's own thread the task runs directly, since queueing it would make the thread wait
// for itself. Otherwise 0 stands for a missing window, a refused or released call, or a time-out.
// After a time-out a task already begun keeps running, so whatever it refers to must live long
// enough.
LRESULT runOnWindowThread(HWND window, const std::function<LRESULT()>& task, int timeoutMs) {
    std::shared_ptr<Window> w = lookup(window);
    if (!w) return 0;
    if (onOwnThread(*w)) return task();
    auto call = std::make_shared<SentCall>();
    call->hwnd = window;
    call->task = task;
    return carryCall(w->queue, w, call, timeoutMs).result;
}

bool serveOneSent(ThreadQueue& queue) {
    std::shared_ptr<SentCall> call;
    {
        std::lock_guard<std::mutex> lock(queue.mu);
        if (queue.sent.empty()) return false;
        call = std::move(queue.sent.front());
        queue.sent.pop_front();
    }
    // A window can vanish while its call is queued; such a call is released instead of run. A call
    // without a window must carry a task, because w stays null for it.
    std::shared_ptr<Window> w = call->hwnd ? lookup(call->hwnd) : nullptr;
    if (call->hwnd && !w) {
        complete(call, 0, true);
        return true;
    }
    // The depth is lowered on both the normal and the exception path, before the sender is told.
    ++queue.servingDepth;
    try {
        LRESULT result =
            call->task ? call->task() : callProcedure(*w, call->message, call->wParam, call->lParam);
        --queue.servingDepth;
        complete(call, result, false);
    } catch (...) {
        // The sender must never stay blocked; the exception goes on in the thread that raised it.
        --queue.servingDepth;
        complete(call, 0, true);
        throw;
    }
    return true;
}

// Calls are taken out under the queue's mutex but completed after its release, because complete
// locks the sender's mutex, possibly while that sender is locking this one. A null window releases
// every queued call.
void releaseCalls(ThreadQueue& queue, HWND window) {
    std::vector<std::shared_ptr<SentCall>> released;
    {
        std::lock_guard<std::mutex> lock(queue.mu);
        for (auto it = queue.sent.begin(); it != queue.sent.end();) {
            if (!window || (*it)->hwnd == window) {
                released.push_back(std::move(*it));
                it = queue.sent.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& call : released) complete(call, 0, true);
}

void setQueueClosed(ThreadQueue& queue, bool closed) {
    {
        std::lock_guard<std::mutex> lock(queue.mu);
        // A retired queue stays closed even when asked to open.
        queue.closed = closed || queue.retired;
        ++queue.events;
    }
    if (closed) releaseCalls(queue, nullptr);
}

void reopenQueue(ThreadQueue& queue) {
    std::lock_guard<std::mutex> lock(queue.mu);
    if (queue.closed && !queue.retired) queue.closed = false;
}

// Only the thread that installed the backend gets it; other queues get an empty one, whose
// callbacks wakeQueue then skips.
WinBackend backendFor(const ThreadQueue* queue) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    if (!r.hasBackend || r.backendQueue.get() != queue) return WinBackend{};
    return r.backend;
}

// Both conditions count: a window with a parent but without WS_CHILD is treated as top-level by
// the walks below.
bool isChildLocked(const Window& window) {
    return (window.style & WS_CHILD) != 0 && window.parent;
}

// A parent missing from the registry ends the climb at the last window found. An unknown starting
// handle gives null.
HWND rootLocked(Registry& r, HWND window) {
    std::shared_ptr<Window> w = lookupLocked(r, window);
    while (w && isChildLocked(*w)) {
        std::shared_ptr<Window> p = lookupLocked(r, w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->handle : nullptr;
}

// One hidden ancestor hides the window even if its own WS_VISIBLE is set. A missing parent does
// not hide it.
bool isVisibleLocked(Registry& r, const Window& window) {
    const Window* w = &window;
    std::shared_ptr<Window> hold;
    for (;;) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (!isChildLocked(*w)) return true;
        hold = lookupLocked(r, w->parent);
        if (!hold) return true;
        w = hold.get();
    }
}

// A window counts as within itself. The climb stops at the first window that is not a child, so
// ownership without WS_CHILD does not count.
bool isWithinLocked(Registry& r, HWND window, HWND ancestor) {
    if (!window || !ancestor) return false;
    std::shared_ptr<Window> w = lookupLocked(r, window);
    while (w) {
        if (w->handle == ancestor) return true;
        if (!isChildLocked(*w)) return false;
        w = lookupLocked(r, w->parent);
    }
    return false;
}

// A child's rectangle is relative to its parent's top-left corner. With left 10 and right 30 in a
// parent whose left is 100, the result runs from 110 to 130; both edges get the same shift, so the
// size is unchanged.
RECT screenRectLocked(Registry& r, const Window& window) {
    RECT rect = window.rect;
    std::shared_ptr<Window> p = isChildLocked(window) ? lookupLocked(r, window.parent) : nullptr;
    while (p) {
        rect.left += p->rect.left;
        rect.right += p->rect.left;
        rect.top += p->rect.top;
        rect.bottom += p->rect.top;
        p = isChildLocked(*p) ? lookupLocked(r, p->parent) : nullptr;
    }
    return rect;
}

void queryWorkArea(RECT* workArea, SIZE* screen) {
    RECT area{0, 0, 1920, 1040};
    SIZE size{1920, 1080};
    WinBackend backend;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        // The backend is copied so that its callback runs without the registry mutex. The default
        // sizes stay if there is no callback or it reports failure.
        backend = r.hasBackend ? r.backend : WinBackend{};
    }
    RECT a{};
    SIZE s{};
    if (backend.get_work_area && backend.get_work_area(backend.context, &a, &s)) {
        area = a;
        size = s;
    }
    if (workArea) *workArea = area;
    if (screen) *screen = size;
}

DWORD tickNow() {
    return static_cast<DWORD>(vd_tick_ms());
}

}  // namespace vdwin

using namespace vdwin;

// The calling thread becomes the backend's thread, so it should be the one the wake callback is
// meant to wake. Null removes the backend whichever thread calls.
void SetWinBackend(const WinBackend* backend) {
    std::shared_ptr<ThreadQueue> self = currentQueue();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    r.hasBackend = backend != nullptr;
    r.backend = backend ? *backend : WinBackend{};
    r.backendQueue = backend ? self : nullptr;
}
