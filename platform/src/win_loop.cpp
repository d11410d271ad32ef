// The main message loop, nested modal loops and pumping until a condition holds.
#include <algorithm>

#include "win_internal.h"

using namespace vdwin;

namespace {

void dispatch(MSG& m, const MessageFilter& filter) {
    if (filter && filter(m)) return;
    TranslateMessage(&m);
    DispatchMessage(&m);
}

// Counts the nesting of RunMessageLoop on this thread; the outermost one opens the thread's loop when
// it starts and ends it (refusing and releasing calls to the thread) when it returns.
class LoopScope {
  public:
    LoopScope() : queue_(currentQueue()) {
        if (queue_->loopDepth++ == 0) {
            setQueueClosed(*queue_, false);
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mu);
            r.loopQueue = queue_;
        }
    }
    ~LoopScope() {
        if (--queue_->loopDepth == 0) {
            setQueueClosed(*queue_, true);
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mu);
            if (r.loopQueue == queue_) r.loopQueue.reset();
        }
    }
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

  private:
    std::shared_ptr<ThreadQueue> queue_;
};

bool modalEnded(const std::shared_ptr<Window>& w) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    return w->modalEnded || !lookupLocked(r, w->handle);
}

}  // namespace

int RunMessageLoop(const MessageFilter& filter) {
    LoopScope scope;
    MSG m{};
    while (GetMessage(&m, nullptr, 0, 0)) dispatch(m, filter);
    return static_cast<int>(m.wParam);
}

namespace {

// The modal state of one window for the life of its loop: the owner is disabled while it runs and
// given back, enabled and active, when the loop ends in any way (also by an exception).
class ModalScope {
  public:
    explicit ModalScope(std::shared_ptr<Window> window) : window_(std::move(window)) {
        owner_ = GetAncestor(GetWindow(GetAncestor(window_->handle, GA_ROOT), GW_OWNER), GA_ROOT);
        disabledOwner_ = owner_ && IsWindowEnabled(owner_);
        if (disabledOwner_) EnableWindow(owner_, FALSE);
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        ++window_->modalDepth;
        window_->modalEnded = false;
        window_->modalResult = -1;
    }
    ~ModalScope() {
        {
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mu);
            window_->modalEnded = false;
            --window_->modalDepth;
        }
        if (disabledOwner_ && IsWindow(owner_)) {
            EnableWindow(owner_, TRUE);
            SetActiveWindow(owner_);
        }
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

    // The code given to EndModalLoop, or -1 when the loop ended otherwise.
    intptr_t result() const {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        return window_->modalEnded ? window_->modalResult : -1;
    }

  private:
    std::shared_ptr<Window> window_;
    HWND owner_ = nullptr;
    bool disabledOwner_ = false;
};

}  // namespace

intptr_t RunModalLoop(HWND window, const MessageFilter& filter) {
    std::shared_ptr<Window> w = lookup(window);
    if (!w || !onOwnThread(*w)) return -1;
    ModalScope scope(w);
    // Peek and wait rather than GetMessage: the loop must also end when a call served while waiting
    // (a DestroyWindow from another thread, EndModalLoop) ends it without any message.
    MSG m{};
    while (!modalEnded(w)) {
        if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (!modalEnded(w)) WaitMessage(-1);
            continue;
        }
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));  // the outer loop ends too
            break;
        }
        dispatch(m, filter);
    }
    return scope.result();
}

BOOL EndModalLoop(HWND window, intptr_t result) {
    std::shared_ptr<Window> w;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        w = lookupLocked(r, window);
        if (!w || w->modalDepth == 0) return FALSE;
        w->modalEnded = true;
        w->modalResult = result;
    }
    // From another thread, a message makes sure the waiting loop looks again.
    if (!onOwnThread(*w)) PostMessage(window, WM_NULL, 0, 0);
    return TRUE;
}

bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (done && done()) return true;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(m.wParam));
                return done && done();
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
            if (done && done()) return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return done && done();
        // Short slices: `done` may turn true through other threads without any message.
        WaitMessage(static_cast<int>(std::min<int64_t>(left, 5)));
    }
}
