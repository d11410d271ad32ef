// Sent and posted messages, retrieval (sent calls, posted messages, quit, paint, timers) and waiting.
#include <algorithm>

#include "win_internal.h"

using namespace vdwin;

namespace vdwin {
// Paint and timer messages (win_paint.cpp, win_timer.cpp).
bool takePaint(ThreadQueue& queue, MSG* message, HWND filter, bool remove);
bool takeTimer(ThreadQueue& queue, MSG* message, HWND filter, UINT filterMin, UINT filterMax, bool remove,
               Clock::time_point* nextDue);
}  // namespace vdwin

namespace {

bool matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
    if (window && m.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

bool inRange(UINT message, UINT filterMin, UINT filterMax) {
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

// The next message in Windows order: posted (in posting order), the quit request once nothing is
// posted, paint, timers. Sent calls are served by the caller before.
bool takeMessage(ThreadQueue& q, MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove,
                 Clock::time_point* nextDue) {
    for (;;) {
        MSG found{};
        size_t index = 0;
        bool have = false;
        bool quit = false;
        {
            std::lock_guard<std::mutex> lock(q.mu);
            for (; index < q.posted.size(); ++index) {
                if (matches(q.posted[index], window, filterMin, filterMax)) {
                    found = q.posted[index];
                    have = true;
                    break;
                }
            }
            if (!have && q.posted.empty() && q.quit) {
                quit = true;
                found = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, tickNow(), {}};
                if (remove) q.quit = false;
            }
        }
        if (quit) {
            *out = found;
            return true;
        }
        if (!have) break;
        // Only the owning thread takes messages out, so `index` still names the same entry.
        const bool dead = found.hwnd && !IsWindow(found.hwnd);
        if (remove || dead) {
            std::lock_guard<std::mutex> lock(q.mu);
            q.posted.erase(q.posted.begin() + static_cast<std::ptrdiff_t>(index));
        }
        if (dead) continue;  // a message to a window that went is dropped
        *out = found;
        return true;
    }
    if (inRange(WM_PAINT, filterMin, filterMax) && takePaint(q, out, window, remove)) return true;
    return takeTimer(q, out, window, filterMin, filterMax, remove, nextDue);
}

uint64_t eventsSeen(ThreadQueue& q) {
    std::lock_guard<std::mutex> lock(q.mu);
    return q.events;
}

// Waits until something arrives for the queue, the next timer is due or `timeoutMs` passes.
void waitForWork(ThreadQueue& q, uint64_t seen, Clock::time_point nextDue, int timeoutMs) {
    auto now = Clock::now();
    auto until = nextDue;
    if (timeoutMs >= 0) until = std::min(until, now + std::chrono::milliseconds(timeoutMs));
    WinBackend backend = backendFor(&q);
    if (backend.wait_events) {
        if (eventsSeen(q) != seen) return;
        int wait = -1;
        if (until != Clock::time_point::max())
            wait = static_cast<int>(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1));
        backend.wait_events(backend.context, wait);
        return;
    }
    std::unique_lock<std::mutex> lock(q.mu);
    auto changed = [&] { return q.events != seen; };
    if (until == Clock::time_point::max())
        q.cv.wait(lock, changed);
    else
        q.cv.wait_until(lock, until, changed);
}

bool postTo(ThreadQueue& q, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    POINT pt;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        pt = r.cursor;
    }
    {
        std::lock_guard<std::mutex> lock(q.mu);
        if (q.retired) return false;
        q.posted.push_back(MSG{window, message, wParam, lParam, tickNow(), pt});
        ++q.events;
    }
    wakeQueue(q);
    return true;
}

}  // namespace

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Window> w = lookup(window);
    if (!w) return 0;
    if (onOwnThread(*w)) return callProcedure(*w, message, wParam, lParam);
    auto call = std::make_shared<SentCall>();
    call->hwnd = window;
    call->message = message;
    call->wParam = wParam;
    call->lParam = lParam;
    return carryCall(w->queue, w, call, -1).result;
}

BOOL SendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, unsigned timeoutMs,
                        LRESULT* result) {
    if (result) *result = 0;
    std::shared_ptr<Window> w = lookup(window);
    if (!w) return FALSE;
    if (onOwnThread(*w)) {
        LRESULT r = callProcedure(*w, message, wParam, lParam);
        if (result) *result = r;
        return TRUE;
    }
    auto call = std::make_shared<SentCall>();
    call->hwnd = window;
    call->message = message;
    call->wParam = wParam;
    call->lParam = lParam;
    const int limit = static_cast<int>(std::min<unsigned>(timeoutMs, 0x7FFFFFFF));
    CallOutcome outcome = carryCall(w->queue, w, call, limit);
    if (result) *result = outcome.result;
    return outcome.delivered ? TRUE : FALSE;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window) return postTo(*currentQueueRaw(), nullptr, message, wParam, lParam) ? TRUE : FALSE;
    std::shared_ptr<Window> w = lookup(window);
    if (!w) return FALSE;
    {
        std::lock_guard<std::mutex> lock(w->queue->mu);
        if (w->refusesCalls) return FALSE;
    }
    return postTo(*w->queue, window, message, wParam, lParam) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
    ThreadQueue& q = *currentQueueRaw();
    {
        std::lock_guard<std::mutex> lock(q.mu);
        q.quit = true;
        q.quitCode = exitCode;
        ++q.events;
    }
    wakeQueue(q);
}

BOOL GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
    if (!message) return FALSE;
    ThreadQueue& q = *currentQueueRaw();
    reopenQueue(q);
    for (;;) {
        const uint64_t seen = eventsSeen(q);
        while (serveOneSent(q)) {
        }
        Clock::time_point nextDue = Clock::time_point::max();
        if (takeMessage(q, message, window, filterMin, filterMax, true, &nextDue))
            return message->message == WM_QUIT ? FALSE : TRUE;
        waitForWork(q, seen, nextDue, -1);
    }
}

BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    ThreadQueue& q = *currentQueueRaw();
    reopenQueue(q);
    while (serveOneSent(q)) {
    }
    MSG local{};
    Clock::time_point nextDue = Clock::time_point::max();
    if (!takeMessage(q, &local, window, filterMin, filterMax, (remove & PM_REMOVE) != 0, &nextDue))
        return FALSE;
    if (message) *message = local;
    return TRUE;
}

BOOL WaitMessage(int timeoutMs) {
    ThreadQueue& q = *currentQueueRaw();
    reopenQueue(q);
    const uint64_t seen = eventsSeen(q);
    bool served = false;
    while (serveOneSent(q)) served = true;
    MSG m;
    Clock::time_point nextDue = Clock::time_point::max();
    if (takeMessage(q, &m, nullptr, 0, 0, false, &nextDue)) return TRUE;
    if (served) return FALSE;  // a sent call ran: the caller looks at its state again
    waitForWork(q, seen, nextDue, timeoutMs);
    while (serveOneSent(q)) {
    }
    nextDue = Clock::time_point::max();
    return takeMessage(q, &m, nullptr, 0, 0, false, &nextDue) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* message) {
    // Character messages come from the backend's text input (WM_CHAR is posted by it with UTF-8
    // units), so key messages need no translation here.
    (void)message;
    return FALSE;
}

LRESULT DispatchMessage(const MSG* message) {
    if (!message) return 0;
    if (message->message == WM_TIMER && message->lParam) {
        auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        procedure(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    std::shared_ptr<Window> w = lookup(message->hwnd);
    if (!w || !onOwnThread(*w)) return 0;
    return callProcedure(*w, message->message, message->wParam, message->lParam);
}

BOOL InSendMessage() {
    return currentQueueRaw()->servingDepth > 0 ? TRUE : FALSE;
}

DWORD GetQueueStatus(UINT flags) {
    ThreadQueue& q = *currentQueueRaw();
    DWORD kinds = 0;
    {
        std::lock_guard<std::mutex> lock(q.mu);
        if (!q.posted.empty() || q.quit) kinds |= QS_POSTMESSAGE;
        if (!q.sent.empty()) kinds |= QS_SENDMESSAGE;
        const auto now = Clock::now();
        for (const Timer& t : q.timers)
            if (t.due <= now) kinds |= QS_TIMER;
    }
    MSG m;
    if (takePaint(q, &m, nullptr, false)) kinds |= QS_PAINT;
    kinds &= flags;
    return (kinds << 16) | kinds;
}
