// Timings of the message layer (a plain timed program, not a test):
//   same-thread SendMessage, cross-thread SendMessage round trips, PostMessage and retrieval.
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win_window.h"

namespace {

// Times three ways of getting a message to a window and prints nanoseconds for each. One window
// serves them all: main sends to it from its own thread, then pumps while a second thread sends,
// then posts a batch and takes it out again. The procedure answers WM_USER itself, so default
// handling stays out of the send figures.
LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) return static_cast<LRESULT>(w + 1);
    return DefWindowProc(h, m, w, l);
}

double NsPer(std::chrono::steady_clock::duration d, long n) {
    return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(n);
}

}  // namespace

int main() {
    WNDCLASS wc{0, Proc, "VdBenchWindow"};
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "VdBenchWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr);

    constexpr long kDirect = 2000000;
    auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < kDirect; ++i) SendMessage(h, WM_USER, static_cast<WPARAM>(i), 0);
    printf("same-thread SendMessage:   %8.1f ns/call\n",
           NsPer(std::chrono::steady_clock::now() - t0, kDirect));

    constexpr long kCross = 50000;
    std::atomic<bool> done{false};
    t0 = std::chrono::steady_clock::now();
    std::thread sender([&] {
        for (long i = 0; i < kCross; ++i) SendMessage(h, WM_USER, static_cast<WPARAM>(i), 0);
        done = true;
    });
    // A send from the other thread is answered only while this thread pumps. The done flag ends
    // the pumping once the last send has returned.
    PumpMessagesUntil([&] { return done.load(); }, 600000);
    sender.join();
    printf("cross-thread SendMessage:  %8.1f ns/round trip\n",
           NsPer(std::chrono::steady_clock::now() - t0, kCross));

    constexpr long kPosts = 1000000;
    t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < kPosts; ++i) PostMessage(h, WM_USER, 0, 0);
    MSG m;
    // Messages are removed but not dispatched, so the procedure is no part of this figure.
    long taken = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) ++taken;
    printf("PostMessage + PeekMessage: %8.1f ns/message (%ld taken)\n",
           NsPer(std::chrono::steady_clock::now() - t0, kPosts), taken);
    DestroyWindow(h);
    return 0;
}
