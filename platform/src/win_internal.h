#pragma once
// Shared state of the window layer: the window registry, the message queue of each thread, and the
// carrying of calls to the thread that owns a window.
//
// Lock order: Registry::mu may be held while taking a ThreadQueue::mu, never the other way round.
// No lock is held while a window procedure, a task or a backend entry runs.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_backend.h"

namespace vdwin {

using Clock = std::chrono::steady_clock;

struct ThreadQueue;

// A call carried to another thread: a window message, or a task of the layer itself.
struct SentCall {
    HWND hwnd = nullptr;  // the target window; NULL for a task addressed to a thread
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<LRESULT()> task;        // run instead of the window procedure when set
    std::shared_ptr<ThreadQueue> sender;  // its mu guards the three fields below
    bool done = false;
    bool released = false;  // answered 0 because the window went or the loop ended
    LRESULT result = 0;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapseMs;
    TIMERPROC procedure;
    Clock::time_point due;
};

// The message queue of one thread, made on first use and kept alive by its windows and senders.
struct ThreadQueue {
    std::thread::id thread;

    std::mutex mu;  // guards every field up to `closed`
    std::condition_variable cv;
    uint64_t events = 0;  // bumped by everything a waiting loop must look at
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentCall>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    bool closed = false;   // the thread's loop ended (or the thread is gone): sent calls are refused
    bool retired = false;  // the thread is gone: closed for good

    // Touched only by the owning thread.
    int loopDepth = 0;     // RunMessageLoop nesting
    int servingDepth = 0;  // sent calls being run
};

struct WindowClass {
    std::string name;
    WNDPROC procedure;
    UINT style;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<ThreadQueue> queue;  // the owning thread; fixed at creation
    std::string className;               // fixed at creation

    // Guarded by Registry::mu.
    WNDPROC procedure = nullptr;
    intptr_t userData = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // child windows
    HWND owner = nullptr;   // top-level windows
    RECT rect{};            // parent-client coordinates for children, screen otherwise
    RECT normalRect{};      // the restored rectangle while minimised or maximised
    unsigned sizeState = SIZE_RESTORED;
    bool restoreToMaximized = false;
    std::string title;
    bool destroying = false;
    bool native = false;  // the backend made a native window for it
    bool invalid = false;
    bool erase = false;
    RECT invalidRect{};
    bool paintTaken = false;  // WM_PAINT was retrieved; BeginPaint still takes paintRect
    RECT paintRect{};
    int modalDepth = 0;
    bool modalEnded = false;
    intptr_t modalResult = -1;

    // Guarded by queue->mu.
    bool refusesCalls = false;  // destruction started: cross-thread calls answer 0
};

struct Registry {
    std::mutex mu;  // guards everything below and the Window fields marked above
    std::map<uintptr_t, std::shared_ptr<Window>> windows;  // ordered by creation
    std::map<std::string, WindowClass> classes;            // key: lower-case name
    uintptr_t nextHandle = 0x10000;
    UINT_PTR nextTimerId = 0x7F000000;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    POINT cursor{};
    bool hasBackend = false;
    WinBackend backend{};
    std::shared_ptr<ThreadQueue> backendQueue;  // the thread that installed the backend
    std::shared_ptr<ThreadQueue> loopQueue;     // the thread running its outermost loop
};

Registry& registry();
ThreadQueue* currentQueueRaw();
std::shared_ptr<ThreadQueue> currentQueue();

std::shared_ptr<Window> lookup(HWND window);
std::shared_ptr<Window> lookupLocked(Registry& r, HWND window);
bool onOwnThread(const Window& window);

// Runs the window's procedure on the calling thread (which must own it).
LRESULT callProcedure(const Window& window, UINT message, WPARAM wParam, LPARAM lParam);

// The result of a call carried to another thread.
struct CallOutcome {
    bool delivered = false;  // ran (false: refused, released or timed out)
    LRESULT result = 0;
};
// Queues `call` on `target` and waits for it (serving calls sent to the caller's thread meanwhile).
// `window` (may be NULL) is the target window whose destruction releases the call. timeoutMs < 0:
// no limit.
CallOutcome carryCall(const std::shared_ptr<ThreadQueue>& target, const std::shared_ptr<Window>& window,
                      const std::shared_ptr<SentCall>& call, int timeoutMs);
// Runs `task` on the thread of `window`: directly when that is the calling thread. 0 when the window
// is not a window or goes before the task ran.
LRESULT runOnWindowThread(HWND window, const std::function<LRESULT()>& task, int timeoutMs = -1);
// Runs one queued sent call of `queue` (the calling thread's). false when none was waiting.
bool serveOneSent(ThreadQueue& queue);
// Answers every call waiting in `queue` for `window` (NULL: all of them) with 0.
void releaseCalls(ThreadQueue& queue, HWND window);
// Wakes a loop waiting on `queue`.
void wakeQueue(ThreadQueue& queue);
// Marks the thread's loop ended (releasing its senders) or running again.
void setQueueClosed(ThreadQueue& queue, bool closed);
// The thread looks at its queue again: calls are taken again unless the thread is gone.
void reopenQueue(ThreadQueue& queue);

// The backend for a window's thread, or a zeroed table when the window is not on the backend's thread.
WinBackend backendFor(const ThreadQueue* queue);

// Registry helpers; `r.mu` held.
bool isChildLocked(const Window& window);
HWND rootLocked(Registry& r, HWND window);
bool isVisibleLocked(Registry& r, const Window& window);
bool isWithinLocked(Registry& r, HWND window, HWND ancestor);  // window == ancestor or below it
RECT screenRectLocked(Registry& r, const Window& window);

// Activation and focus on the window's thread.
HWND activateOnThread(HWND window);
HWND focusOnThread(HWND window);
// Destruction on the window's thread.
BOOL destroyOnThread(HWND window);

// The work area and screen size (from the backend, else defaults); no layer lock may be held.
void queryWorkArea(RECT* workArea, SIZE* screen);

DWORD tickNow();

}  // namespace vdwin
