// Sent and posted messages across threads, the message loop, modal loops and the release rules.
#include <future>
#include <stdexcept>

#include "win_test_support.h"

using namespace wintest;

namespace {

constexpr UINT kAsk = WM_USER + 1;
constexpr UINT kNote = WM_USER + 2;

// Answers kAsk with wParam * 7.
Handler Multiplier() {
    return [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == kAsk) return static_cast<LRESULT>(wParam * 7);
        return std::nullopt;
    };
}

class MessagesTest : public WinTest {};

TEST_F(MessagesTest, SendOnTheWindowsThreadCallsTheProcedureDirectly) {
    TestWindow t{nullptr, Multiplier()};
    HWND h = Create(&t);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessage(h, kAsk, 6, 0), 42);
    EXPECT_EQ(log_.count(h, kAsk), 1u);
    EXPECT_FALSE(InSendMessage());
}

TEST_F(MessagesTest, SendFromAnotherThreadWaitsUntilTheWindowsThreadServesIt) {
    std::atomic<bool> inSend{false};
    TestWindow t{nullptr, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
                     if (message != kAsk) return std::nullopt;
                     inSend = InSendMessage() != 0;
                     return static_cast<LRESULT>(wParam * 7);
                 }};
    HWND h = Create(&t);
    auto answer = std::async(std::launch::async, [h] { return SendMessage(h, kAsk, 3, 0); });
    // Nothing runs the call until this thread looks at its queue.
    ASSERT_TRUE(WaitFor(SentCallWaiting));
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    PumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(answer.get(), 21);
    auto seen = log_.all();
    auto it = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.message == kAsk; });
    ASSERT_NE(it, seen.end());
    EXPECT_EQ(it->thread, std::this_thread::get_id());
    EXPECT_TRUE(inSend);
}

TEST_F(MessagesTest, CrossThreadSendIsServedWhileTheUiThreadIsInAModalLoop) {
    TestWindow mainT{nullptr, Multiplier()};
    TestWindow dialogT;
    HWND main = Create(&mainT);
    HWND dialog = Create(&dialogT, WS_POPUP | WS_VISIBLE, main);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(GetWindow(dialog, GW_OWNER), main);
    // Ends the modal loop should the worker never come.
    SetTimer(dialog, 1, 10000, nullptr);

    std::atomic<bool> ownerDisabledDuringModal{false};
    std::thread worker([&] {
        ASSERT_TRUE(WaitFor([&] { return !IsWindowEnabled(main); }));
        ownerDisabledDuringModal = true;
        EXPECT_EQ(SendMessage(main, kAsk, 5, 0), 35);
        PostMessage(dialog, WM_CLOSE, 0, 0);
    });
    intptr_t result = RunModalLoop(dialog);
    worker.join();
    EXPECT_EQ(result, -1);  // the dialog was destroyed
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(ownerDisabledDuringModal);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(GetActiveWindow(), main);
    auto seen = log_.all();
    auto it = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.message == kAsk; });
    ASSERT_NE(it, seen.end());
    EXPECT_EQ(it->thread, std::this_thread::get_id());
}

TEST_F(MessagesTest, EndModalLoopEndsItWithTheResultAndKeepsTheWindow) {
    TestWindow mainT;
    TestWindow dialogT{nullptr, [](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                           if (message == kNote) EndModalLoop(h, 17);
                           return std::nullopt;
                       }};
    HWND main = Create(&mainT);
    HWND dialog = Create(&dialogT, WS_POPUP | WS_VISIBLE, main);
    PostMessage(dialog, kNote, 0, 0);
    EXPECT_EQ(RunModalLoop(dialog), 17);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(EndModalLoop(dialog, 1));  // no modal loop runs for it any more
}

TEST_F(MessagesTest, AModalLoopEndsWhenAnotherThreadEndsItOrDestroysTheWindow) {
    TestWindow mainT;
    HWND main = Create(&mainT);
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        TestWindow dialogT;
        HWND dialog = Create(&dialogT, WS_POPUP | WS_VISIBLE, main);
        SetTimer(dialog, 1, 10000, [](HWND h, UINT, UINT_PTR, DWORD) { EndModalLoop(h, 99); });  // guard
        std::thread worker([&] {
            ASSERT_TRUE(WaitFor([&] { return !IsWindowEnabled(main); }));
            if (destroy)
                DestroyWindow(dialog);
            else
                EndModalLoop(dialog, 3);
        });
        intptr_t result = RunModalLoop(dialog);
        worker.join();
        EXPECT_EQ(result, destroy ? -1 : 3);
        EXPECT_EQ(IsWindow(dialog) != 0, !destroy);
    }
}

TEST_F(MessagesTest, SendersAreReleasedWhenTheWindowIsDestroyed) {
    TestWindow t{nullptr, Multiplier()};
    HWND h = Create(&t);
    auto answer = std::async(std::launch::async, [h] { return SendMessage(h, kAsk, 3, 0); });
    ASSERT_TRUE(WaitFor(SentCallWaiting));
    DestroyWindow(h);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
    EXPECT_EQ(log_.count(h, kAsk), 0u);
    // Later calls answer at once.
    EXPECT_EQ(std::async(std::launch::async, [h] { return SendMessage(h, kAsk, 1, 0); }).get(), 0);
    EXPECT_FALSE(PostMessage(h, kAsk, 0, 0));
}

TEST_F(MessagesTest, CallsToAThreadWhoseLoopEndedAnswerZeroAtOnceUntilALoopRunsAgain) {
    TestWindow t{nullptr, Multiplier()};
    HWND h = Create(&t);
    PostQuitMessage(4);
    EXPECT_EQ(RunMessageLoop(), 4);

    // The loop has ended and this thread does not pump: a sender is not kept waiting.
    auto late = std::async(std::launch::async, [h] { return SendMessage(h, kAsk, 2, 0); });
    ASSERT_EQ(late.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(late.get(), 0);
    EXPECT_EQ(log_.count(h, kAsk), 0u);
    // Posted messages wait for the next loop.
    EXPECT_TRUE(std::async(std::launch::async, [h] { return PostMessage(h, kNote, 0, 0); }).get());

    // A new loop serves calls again: the sender starts once the loop runs (from a timer in it).
    std::future<LRESULT> again;
    t.handler = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_TIMER && wParam == 10) {
            KillTimer(window, 10);
            again = std::async(std::launch::async, [h] {
                LRESULT r = SendMessage(h, kAsk, 2, 0);
                PostMessage(h, WM_CLOSE, 0, 0);
                return r;
            });
            return 0;
        }
        if (message == WM_DESTROY) PostQuitMessage(0);
        return Multiplier()(window, message, wParam, lParam);
    };
    SetTimer(h, 10, 1, nullptr);
    SetTimer(h, 9, 10000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); });  // guard
    EXPECT_EQ(RunMessageLoop(), 0);
    ASSERT_TRUE(again.valid());
    EXPECT_EQ(again.get(), 14);
    EXPECT_EQ(log_.count(h, kNote), 1u);
}

TEST_F(MessagesTest, SendersAreReleasedWhenTheWindowsThreadEnds) {
    std::promise<HWND> made;
    std::thread owner([&] {
        RegisterTestClass();
        static TestWindow t;
        made.set_value(CreateWindowEx(0, kTestClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, &t));
        // Ends, without pumping, once a call waits for it.
        WaitFor(SentCallWaiting);
    });
    HWND h = made.get_future().get();
    ASSERT_NE(h, nullptr);
    auto answer = std::async(std::launch::async, [&] { return SendMessage(h, kAsk, 1, 0); });
    owner.join();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(MessagesTest, PostedMessagesKeepTheOrderOfEachPostingThread) {
    TestWindow t;
    HWND h = Create(&t);
    constexpr int kEach = 200;
    std::thread worker([h] {
        for (int i = 0; i < kEach; ++i) PostMessage(h, kNote, 1, i);
    });
    for (int i = 0; i < kEach; ++i) PostMessage(h, kNote, 0, i);
    worker.join();
    PostMessage(nullptr, kAsk, 0, 0);  // a thread message comes last, with no window

    LPARAM next[2] = {0, 0};
    MSG m;
    int taken = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE) && m.message == kNote) {
        ASSERT_LT(m.wParam, 2u);
        EXPECT_EQ(m.lParam, next[m.wParam]++);
        EXPECT_EQ(m.hwnd, h);
        ++taken;
    }
    EXPECT_EQ(taken, 2 * kEach);
    EXPECT_EQ(m.message, kAsk);
    EXPECT_EQ(m.hwnd, nullptr);
}

TEST_F(MessagesTest, SentCallsAreServedBeforePostedMessages) {
    TestWindow t{nullptr, Multiplier()};
    HWND h = Create(&t);
    PostMessage(h, kNote, 0, 0);
    auto answer = std::async(std::launch::async, [h] { return SendMessage(h, kAsk, 1, 0); });
    ASSERT_TRUE(WaitFor(SentCallWaiting));
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    DispatchMessage(&m);
    EXPECT_EQ(answer.get(), 7);
    auto order = log_.only({kAsk, kNote});
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].second, kAsk);
    EXPECT_EQ(order[1].second, kNote);
}

TEST_F(MessagesTest, QuitIsOneRequestRetrievedAfterThePostedMessages) {
    TestWindow t;
    HWND h = Create(&t);
    PostQuitMessage(1);
    PostMessage(h, kNote, 0, 0);
    PostQuitMessage(3);  // replaces the code; still one quit
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, kNote);
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, QuitInsideAModalLoopEndsItAndThenTheOuterLoop) {
    TestWindow mainT;
    TestWindow dialogT;
    HWND main = Create(&mainT);
    HWND dialog = Create(&dialogT, WS_POPUP | WS_VISIBLE, main);
    intptr_t modalResult = 0;
    mainT.handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != kNote) return std::nullopt;
        PostQuitMessage(5);
        modalResult = RunModalLoop(dialog);
        return 0;
    };
    PostMessage(main, kNote, 0, 0);
    EXPECT_EQ(RunMessageLoop(), 5);
    EXPECT_EQ(modalResult, -1);
    EXPECT_TRUE(IsWindowEnabled(main));
}

TEST_F(MessagesTest, SendMessageTimeoutWithdrawsACallNotYetRun) {
    TestWindow t{nullptr, Multiplier()};
    HWND h = Create(&t);
    LRESULT result = -1;
    BOOL ok =
        std::async(std::launch::async, [&] { return SendMessageTimeout(h, kAsk, 1, 0, 30, &result); }).get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(SentCallWaiting());
    PumpMessagesUntil([] { return false; }, 20);
    EXPECT_EQ(log_.count(h, kAsk), 0u);

    auto served = std::async(std::launch::async, [&] {
        LRESULT r = 0;
        return SendMessageTimeout(h, kAsk, 2, 0, 5000, &r) ? r : -1;
    });
    PumpUntil([&] { return served.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(served.get(), 14);
}

TEST_F(MessagesTest, TwoThreadsSendingToEachOtherDoNotBlockForGood) {
    TestWindow mainT{nullptr, Multiplier()};
    HWND main = Create(&mainT);
    std::promise<HWND> made;
    std::atomic<bool> leave{false};
    std::thread other([&] {
        static TestWindow t;
        // Its handler asks the main window while the main thread waits in its own send.
        t.handler = [main](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message == kAsk) return SendMessage(main, kAsk, wParam, 0) + 1;
            return std::nullopt;
        };
        made.set_value(CreateWindowEx(0, kTestClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, &t));
        PumpMessagesUntil([&] { return leave.load(); }, 10000);
    });
    HWND peer = made.get_future().get();
    EXPECT_EQ(SendMessage(peer, kAsk, 2, 0), 15);
    leave = true;
    other.join();
}

TEST_F(MessagesTest, MessagesToAWindowThatWentAreDroppedAndHandlesAreNotReused) {
    TestWindow t;
    HWND h = Create(&t);
    PostMessage(h, kNote, 0, 0);
    DestroyWindow(h);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(SendMessage(h, kAsk, 1, 0), 0);
    EXPECT_FALSE(IsWindow(h));
    TestWindow again;
    HWND next = Create(&again);
    EXPECT_NE(next, h);
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x1234)));
    EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(0x1234), kAsk, 1, 0), 0);
}

TEST_F(MessagesTest, AFailingHandlerStillReleasesItsSender) {
    TestWindow t{nullptr, [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                     if (message == kAsk) throw std::runtime_error("handler failed");
                     return std::nullopt;
                 }};
    HWND h = Create(&t);
    auto answer = std::async(std::launch::async, [h] { return SendMessage(h, kAsk, 1, 0); });
    ASSERT_TRUE(WaitFor(SentCallWaiting));
    EXPECT_THROW(PumpMessagesUntil([] { return false; }, 1000), std::runtime_error);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
}

TEST_F(MessagesTest, PumpingUntilAConditionGivesUpAtTheTimeOut) {
    std::atomic<bool> flag{false};
    EXPECT_FALSE(PumpMessagesUntil([&] { return flag.load(); }, 20));
    std::thread setter([&] { flag = true; });
    EXPECT_TRUE(PumpMessagesUntil([&] { return flag.load(); }, 5000));
    setter.join();
}

TEST_F(MessagesTest, TimersFireOnTheWindowsThreadUntilKilled) {
    TestWindow t;
    HWND h = Create(&t);
    ASSERT_EQ(SetTimer(h, 7, 5, nullptr), 7u);
    PumpUntil([&] { return log_.count(h, WM_TIMER) >= 3; });
    EXPECT_TRUE(KillTimer(h, 7));
    EXPECT_FALSE(KillTimer(h, 7));
    size_t fired = log_.count(h, WM_TIMER);
    PumpMessagesUntil([] { return false; }, 30);
    EXPECT_EQ(log_.count(h, WM_TIMER), fired);

    static std::atomic<int> calls{0};
    UINT_PTR id = SetTimer(nullptr, 0, 2, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    ASSERT_NE(id, 0u);
    PumpUntil([] { return calls.load() >= 2; });
    EXPECT_TRUE(KillTimer(nullptr, id));

    SetTimer(h, 8, 1, nullptr);
    DestroyWindow(h);
    EXPECT_FALSE(KillTimer(h, 8));
}

}  // namespace
