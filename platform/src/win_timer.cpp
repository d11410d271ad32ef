// Timers: WM_TIMER is generated on the window's thread once nothing is posted.
#include <algorithm>

#include "win_internal.h"

using namespace vdwin;

namespace vdwin {

// Takes the first due timer in list order, not the one longest overdue. `nextDue` is only ever
// lowered, so the caller must preset it, and timers passed over because of a filter lower it too.
bool takeTimer(ThreadQueue& q, MSG* message, HWND filter, UINT filterMin, UINT filterMax, bool remove,
               Clock::time_point* nextDue) {
    // A range of 0 to 0 means no message filter.
    const bool wanted =
        (filterMin == 0 && filterMax == 0) || (WM_TIMER >= filterMin && WM_TIMER <= filterMax);
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(q.mu);
    for (Timer& t : q.timers) {
        // The next due time counts from now, not from the missed one: a 100 ms timer due at 1000
        // and taken at 1350 is next due at 1450. Without `remove` it stays due.
        if (wanted && t.due <= now && (!filter || t.hwnd == filter)) {
            *message = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.procedure), tickNow(), {}};
            // One WM_TIMER at a time per timer, however late the thread is.
            if (remove) t.due = now + std::chrono::milliseconds(t.elapseMs);
            return true;
        }
        if (nextDue) *nextDue = std::min(*nextDue, t.due);
    }
    return false;
}

}  // namespace vdwin

// A window timer is identified by window and id, and setting the same pair again replaces it and
// restarts its period. Without a window the passed id is ignored.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure) {
    std::shared_ptr<ThreadQueue> q;
    if (window) {
        std::shared_ptr<Window> w = lookup(window);
        if (!w) return 0;
        q = w->queue;
    } else {
        q = currentQueue();
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        id = r.nextTimerId++;  // thread timers always get a fresh id, as on Windows
    }
    // The id is also the return value, where 0 means failure.
    if (window && id == 0) return 0;
    // With a period of 0 the timer would be due again the moment it was taken.
    elapseMs = std::max<UINT>(elapseMs, 1);
    {
        std::lock_guard<std::mutex> lock(q->mu);
        Timer timer{window, id, elapseMs, procedure, Clock::now() + std::chrono::milliseconds(elapseMs)};
        auto it = std::find_if(q->timers.begin(), q->timers.end(),
                               [&](const Timer& t) { return t.hwnd == window && t.id == id; });
        if (it != q->timers.end())
            *it = timer;
        else
            q->timers.push_back(timer);
        ++q->events;
    }
    wakeQueue(*q);
    return id;
}

// Without a window only the calling thread's queue is searched, so a thread timer must be killed
// on the thread that set it, using the id SetTimer returned.
BOOL KillTimer(HWND window, UINT_PTR id) {
    std::shared_ptr<ThreadQueue> q;
    if (window) {
        std::shared_ptr<Window> w = lookup(window);
        if (!w) return FALSE;
        q = w->queue;
    } else {
        q = currentQueue();
    }
    std::lock_guard<std::mutex> lock(q->mu);
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == window && t.id == id; });
    if (it == q->timers.end()) return FALSE;
    q->timers.erase(it);
    return TRUE;
}
