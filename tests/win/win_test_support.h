#pragma once
// Test windows that record the messages they get, and a fixture that cleans up after each test.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/win_dialogs.h"
#include "platform/win_window.h"

namespace wintest {

struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::thread::id thread;
};

// One log shared by every test window, so the order across windows can be checked.
class MessageLog {
  public:
    void add(const Seen& seen) {
        std::lock_guard<std::mutex> lock(mu_);
        seen_.push_back(seen);
    }
    std::vector<Seen> all() const {
        std::lock_guard<std::mutex> lock(mu_);
        return seen_;
    }
    // The messages among `wanted` in the order they came, as (window, message).
    std::vector<std::pair<HWND, UINT>> only(std::initializer_list<UINT> wanted) const {
        std::vector<std::pair<HWND, UINT>> out;
        for (const Seen& s : all())
            for (UINT w : wanted)
                if (s.message == w) out.emplace_back(s.window, s.message);
        return out;
    }
    size_t count(HWND window, UINT message) const {
        size_t n = 0;
        for (const Seen& s : all())
            if (s.window == window && s.message == message) ++n;
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mu_);
        seen_.clear();
    }

  private:
    mutable std::mutex mu_;
    std::vector<Seen> seen_;
};

// What a test window does with a message; no value means "as DefWindowProc does".
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

struct TestWindow {
    MessageLog* log = nullptr;
    Handler handler;
    HWND window = nullptr;  // set at WM_NCCREATE

    // The window may not outlive this object: it is detached and destroyed with it.
    ~TestWindow() {
        if (window && IsWindow(window)) {
            SetWindowLongPtr(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
        }
    }
};

inline LRESULT TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TestWindow* self;
    if (message == WM_NCCREATE) {
        self = static_cast<TestWindow*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
        SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<intptr_t>(self));
        if (self) self->window = window;
    } else {
        self = reinterpret_cast<TestWindow*>(GetWindowLongPtr(window, GWLP_USERDATA));
    }
    if (self) {
        if (self->log) self->log->add(Seen{window, message, wParam, lParam, std::this_thread::get_id()});
        if (self->handler)
            if (auto result = self->handler(window, message, wParam, lParam)) return *result;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

constexpr const char* kTestClass = "VdTestWindow";

inline void RegisterTestClass() {
    WNDCLASS wc{0, TestWindowProc, kTestClass};
    RegisterClass(&wc);  // fails harmlessly when already registered
}

class WinTest : public testing::Test {
  protected:
    void SetUp() override {
        RegisterTestClass();
        win_script::Enable(true);
    }
    void TearDown() override {
        for (HWND h : created_) DestroyWindow(h);
        // Leave the thread's queue empty for the next test.
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        win_script::Enable(false);
    }

    HWND Create(TestWindow* t, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr,
                RECT r = RECT{100, 100, 500, 400}, const char* title = "test") {
        if (!t->log) t->log = &log_;
        HWND h = CreateWindowEx(0, kTestClass, title, style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, parent, t);
        if (h) created_.push_back(h);
        return h;
    }

    // Pumps until `done`, failing the test on time-out.
    void PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
        ASSERT_TRUE(PumpMessagesUntil(done, timeoutMs)) << "timed out";
    }

    MessageLog log_;
    std::vector<HWND> created_;
};

// Waits without pumping for a condition other threads make true.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 2) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// True once a call sent by another thread waits in the calling thread's queue.
inline bool SentCallWaiting() {
    return (GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) != 0;
}

}  // namespace wintest
