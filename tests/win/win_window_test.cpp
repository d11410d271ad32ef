// Window classes, creation and destruction, owner and parent, lookup, titles and window data.
#include <cstring>
#include <future>

#include "win_test_support.h"

using namespace wintest;

namespace {

class WindowTest : public WinTest {};

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

TEST(WindowClassTest, RegistrationRefusesBadOrRepeatedClasses) {
    WNDCLASS good{0, PlainProc, "VdClassOnce"};
    UnregisterClass("VdClassOnce");  // left by an earlier repetition
    ASSERT_NE(RegisterClass(&good), 0);
    struct Case {
        const char* what;
        WNDCLASS cls;
    } cases[] = {
        {"same name", {0, PlainProc, "VdClassOnce"}},
        {"same name, other case", {0, PlainProc, "vdclassONCE"}},
        {"empty name", {0, PlainProc, ""}},
        {"no name", {0, PlainProc, nullptr}},
        {"no procedure", {0, nullptr, "VdClassNoProc"}},
    };
    for (const Case& c : cases) EXPECT_EQ(RegisterClass(&c.cls), 0) << c.what;
    EXPECT_EQ(RegisterClass(nullptr), 0);
    EXPECT_TRUE(UnregisterClass("VDCLASSONCE"));
    EXPECT_NE(RegisterClass(&good), 0);
}

TEST_F(WindowTest, CreationSendsItsMessagesInOrderAndPassesTheParameter) {
    TestWindow t;
    HWND h = Create(&t, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{10, 20, 110, 70}, "Vardo Debug");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(reinterpret_cast<TestWindow*>(GetWindowLongPtr(h, GWLP_USERDATA)), &t);
    auto order = log_.only({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE});
    std::vector<UINT> messages;
    for (auto& [window, message] : order) messages.push_back(message);
    EXPECT_EQ(messages,
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE}));
    RECT r;
    ASSERT_TRUE(GetWindowRect(h, &r));
    RECT expected{10, 20, 110, 70};
    EXPECT_TRUE(EqualRect(&r, &expected));
    char title[64];
    EXPECT_EQ(GetWindowText(h, title, sizeof title), 11);
    EXPECT_STREQ(title, "Vardo Debug");
    char cls[64];
    GetClassName(h, cls, sizeof cls);
    EXPECT_STREQ(cls, kTestClass);
}

TEST_F(WindowTest, CreationFailsCleanly) {
    TestWindow refuseNc{nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                            if (m == WM_NCCREATE) return FALSE;
                            return std::nullopt;
                        }};
    TestWindow refuseCreate{nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                                if (m == WM_CREATE) return -1;
                                return std::nullopt;
                            }};
    EXPECT_EQ(Create(&refuseNc), nullptr);
    EXPECT_EQ(log_.only({WM_CREATE, WM_DESTROY, WM_NCDESTROY}).size(), 0u);
    log_.clear();
    EXPECT_EQ(Create(&refuseCreate), nullptr);
    auto order = log_.only({WM_DESTROY, WM_NCDESTROY});
    ASSERT_EQ(order.size(), 2u);
    EXPECT_FALSE(IsWindow(order[0].first));

    TestWindow t;
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, &t), nullptr);
    EXPECT_EQ(CreateWindowEx(0, kTestClass, "", WS_CHILD, 0, 0, 1, 1, nullptr, &t), nullptr);  // no parent
    EXPECT_EQ(CreateWindowEx(0, kTestClass, "", WS_POPUP, 0, 0, 1, 1, reinterpret_cast<HWND>(0x99), &t),
              nullptr);
}

TEST_F(WindowTest, DestructionTakesOwnedWindowsAndChildrenInWindowsOrder) {
    TestWindow mainT, childT, grandT, popupT;
    HWND main = Create(&mainT);
    HWND child = Create(&childT, WS_CHILD | WS_VISIBLE, main, RECT{0, 0, 50, 50});
    HWND grand = Create(&grandT, WS_CHILD | WS_VISIBLE, child, RECT{0, 0, 10, 10});
    HWND popup = Create(&popupT, WS_POPUP, child);  // owned by the top-level window of `child`
    ASSERT_EQ(GetWindow(popup, GW_OWNER), main);
    log_.clear();
    EXPECT_TRUE(DestroyWindow(main));
    auto order = log_.only({WM_DESTROY, WM_NCDESTROY});
    std::vector<std::pair<HWND, UINT>> expected = {
        {popup, WM_DESTROY}, {popup, WM_NCDESTROY}, {main, WM_DESTROY},    {child, WM_DESTROY},
        {grand, WM_DESTROY}, {grand, WM_NCDESTROY}, {child, WM_NCDESTROY}, {main, WM_NCDESTROY},
    };
    EXPECT_EQ(order, expected);
    for (HWND h : {main, child, grand, popup}) EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(main));
}

TEST_F(WindowTest, DestroyingFromInsideItsOwnHandlersIsSafe) {
    TestWindow t{nullptr, [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                     if (m == WM_DESTROY) DestroyWindow(h);  // a second request while going
                     if (m == WM_USER) {
                         DestroyWindow(h);
                         return IsWindow(h) ? 1 : 2;
                     }
                     return std::nullopt;
                 }};
    HWND h = Create(&t);
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 2);
    EXPECT_EQ(log_.count(h, WM_NCDESTROY), 1u);
}

TEST_F(WindowTest, DestroyFromAnotherThreadRunsOnTheWindowsThread) {
    TestWindow t;
    HWND h = Create(&t);
    std::thread worker([h] { EXPECT_TRUE(DestroyWindow(h)); });
    PumpUntil([h] { return !IsWindow(h); });
    worker.join();
    auto seen = log_.all();
    for (const Seen& s : seen)
        if (s.message == WM_DESTROY) {
            EXPECT_EQ(s.thread, std::this_thread::get_id());
        }
}

TEST_F(WindowTest, ParentOwnerAndAncestors) {
    TestWindow mainT, childT, popupT, subT;
    HWND main = Create(&mainT);
    HWND child = Create(&childT, WS_CHILD, main, RECT{5, 5, 50, 50});
    HWND popup = Create(&popupT, WS_POPUP, main);
    HWND sub = Create(&subT, WS_POPUP, popup);
    EXPECT_EQ(GetParent(child), main);
    EXPECT_EQ(GetParent(popup), main);  // the owner, as on Windows
    EXPECT_EQ(GetAncestor(child, GA_PARENT), main);
    EXPECT_EQ(GetAncestor(popup, GA_PARENT), nullptr);
    EXPECT_EQ(GetAncestor(child, GA_ROOT), main);
    EXPECT_EQ(GetAncestor(sub, GA_ROOT), sub);
    EXPECT_EQ(GetAncestor(sub, GA_ROOTOWNER), main);
    EXPECT_EQ(GetWindow(sub, GW_OWNER), popup);
    EXPECT_EQ(GetWindow(child, GW_OWNER), nullptr);
    EXPECT_TRUE(IsChild(main, child));
    EXPECT_FALSE(IsChild(main, popup));
    EXPECT_EQ(GetWindowLongPtr(sub, GWLP_HWNDPARENT), reinterpret_cast<intptr_t>(popup));

    // A window cannot become its own descendant's child.
    EXPECT_EQ(SetParent(main, child), nullptr);
    EXPECT_EQ(GetAncestor(main, GA_PARENT), nullptr);
    EXPECT_EQ(SetParent(child, popup), main);
    EXPECT_EQ(GetParent(child), popup);
}

TEST_F(WindowTest, FindWindowLooksForLiveTopLevelWindowsByClassAndTitle) {
    TestWindow aT, bT, childT;
    HWND a = Create(&aT, WS_OVERLAPPEDWINDOW, nullptr, RECT{0, 0, 10, 10}, "first");
    HWND b = Create(&bT, WS_OVERLAPPEDWINDOW, nullptr, RECT{0, 0, 10, 10}, "second");
    Create(&childT, WS_CHILD, a, RECT{0, 0, 1, 1}, "child");
    EXPECT_EQ(FindWindow("vdtestwindow", nullptr), a);
    EXPECT_EQ(FindWindow(kTestClass, "second"), b);
    EXPECT_EQ(FindWindow(nullptr, "second"), b);
    EXPECT_EQ(FindWindow(kTestClass, "child"), nullptr);
    EXPECT_EQ(FindWindow("vardodebug", nullptr), nullptr);
    DestroyWindow(a);
    EXPECT_EQ(FindWindow(kTestClass, nullptr), b);
}

TEST_F(WindowTest, TitlesAreCutOnCharacterBoundaries) {
    TestWindow t;
    HWND h = Create(&t, WS_OVERLAPPEDWINDOW, nullptr, RECT{0, 0, 10, 10}, "");
    ASSERT_TRUE(SetWindowText(h, "调试工具"));
    struct Case {
        int size;
        const char* expected;
    } cases[] = {{64, "调试工具"}, {7, "调试"}, {6, "调"}, {3, ""}, {1, ""}};
    for (const Case& c : cases) {
        char buffer[64];
        memset(buffer, 'x', sizeof buffer);
        int n = GetWindowText(h, buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.size;
        EXPECT_EQ(n, static_cast<int>(strlen(c.expected)));
    }
    EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 12);
    // From another thread the stored title is read without a call into this thread.
    std::string seen = std::async(std::launch::async, [h] {
                           char buffer[64];
                           GetWindowText(h, buffer, sizeof buffer);
                           return std::string(buffer);
                       }).get();
    EXPECT_EQ(seen, "调试工具");
}

TEST_F(WindowTest, WindowDataAndSubclassing) {
    TestWindow t;
    HWND h = Create(&t);
    static WNDPROC previous = nullptr;
    static int subclassed;
    subclassed = 0;
    WNDPROC sub = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 9) ++subclassed;
        return CallWindowProc(previous, w, m, wp, lp);
    };
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<intptr_t>(sub)));
    EXPECT_EQ(previous, TestWindowProc);
    SendMessage(h, WM_USER + 9, 0, 0);
    EXPECT_EQ(subclassed, 1);
    EXPECT_EQ(log_.count(h, WM_USER + 9), 1u);

    SetWindowLongPtr(h, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindowLongPtr(h, GWL_EXSTYLE), WS_EX_TOOLWINDOW);
    ShowWindow(h, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(GetWindowLongPtr(h, GWL_STYLE) & WS_MAXIMIZE);
    EXPECT_TRUE(GetWindowLongPtr(h, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(GetWindowLongPtr(reinterpret_cast<HWND>(0x77), GWLP_USERDATA), 0);
}

}  // namespace
