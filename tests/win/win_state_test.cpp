// Show states, enabling, focus and activation, rectangles and the work area, painting, and the
// calls the layer makes into an installed backend.
#include <future>
#include <string>

#include "platform/win_backend.h"
#include "win_test_support.h"

using namespace wintest;

namespace {

class StateTest : public WinTest {};

struct ShowCase {
    int command;
    bool visible, iconic, zoomed;
};

TEST_F(StateTest, ShowStatesFollowTheCommandsAndRestoreTheFormerState) {
    TestWindow t;
    const RECT normal{100, 100, 500, 400};
    HWND h = Create(&t, WS_OVERLAPPEDWINDOW, nullptr, normal);
    RECT work;
    GetWorkArea(&work);
    const ShowCase steps[] = {
        {SW_SHOW, true, false, false},         {SW_MAXIMIZE, true, false, true},
        {SW_MINIMIZE, true, true, false},      {SW_RESTORE, true, false, true},  // back to maximised
        {SW_SHOWNORMAL, true, false, false},   {SW_SHOWMINIMIZED, true, true, false},
        {SW_RESTORE, true, false, false},      {SW_HIDE, false, false, false},
        {SW_SHOWMAXIMIZED, true, false, true}, {SW_HIDE, false, false, true},
        {SW_SHOWNA, true, false, true},        {SW_SHOWNOACTIVATE, true, false, false},
    };
    for (const ShowCase& s : steps) {
        ShowWindow(h, s.command);
        SCOPED_TRACE(s.command);
        EXPECT_EQ(IsWindowVisible(h) != 0, s.visible);
        EXPECT_EQ(IsIconic(h) != 0, s.iconic);
        EXPECT_EQ(IsZoomed(h) != 0, s.zoomed);
        RECT r;
        GetWindowRect(h, &r);
        if (s.zoomed) {
            EXPECT_TRUE(EqualRect(&r, &work));
        } else if (!s.iconic) {
            EXPECT_TRUE(EqualRect(&r, &normal));
        }
    }
    EXPECT_EQ(ShowWindow(h, 1234), FALSE);  // not a command: nothing changes
    EXPECT_TRUE(IsWindowVisible(h));
}

TEST_F(StateTest, ShowWindowAnswersThePreviousVisibilityAndTellsTheWindow) {
    TestWindow t;
    HWND h = Create(&t);
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_TRUE(ShowWindow(h, SW_SHOW));
    EXPECT_EQ(log_.count(h, WM_SHOWWINDOW), 1u);
    log_.clear();
    ShowWindow(h, SW_MAXIMIZE);
    auto seen = log_.all();
    auto size = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.message == WM_SIZE; });
    ASSERT_NE(size, seen.end());
    EXPECT_EQ(size->wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));
    EXPECT_EQ(log_.count(h, WM_SHOWWINDOW), 1u);

    // A child is visible only with its parent.
    TestWindow childT;
    HWND child = Create(&childT, WS_CHILD | WS_VISIBLE, h, RECT{0, 0, 10, 10});
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(h, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(StateTest, ShowingAWindowActivatesItAndHidingPassesActivationToTheOwner) {
    TestWindow mainT, popupT;
    HWND main = Create(&mainT, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), main);
    HWND popup = Create(&popupT, WS_POPUP, main);
    log_.clear();
    ShowWindow(popup, SW_SHOW);
    EXPECT_EQ(GetForegroundWindow(), popup);
    EXPECT_EQ(GetFocus(), popup);
    auto order = log_.only({WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS});
    std::vector<std::pair<HWND, UINT>> expected = {
        {main, WM_ACTIVATE}, {popup, WM_ACTIVATE}, {main, WM_KILLFOCUS}, {popup, WM_SETFOCUS}};
    EXPECT_EQ(order, expected);
    auto seen = log_.all();
    for (const Seen& s : seen) {
        if (s.window == main && s.message == WM_ACTIVATE) {
            EXPECT_EQ(LOWORD(s.wParam), WA_INACTIVE);
        }
        if (s.message == WM_KILLFOCUS) {
            EXPECT_EQ(reinterpret_cast<HWND>(s.wParam), popup);  // who gains the focus
        }
    }

    ShowWindow(popup, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), main);
    ShowWindow(popup, SW_SHOWNA);
    EXPECT_EQ(GetActiveWindow(), main);  // shown without activation
    SetForegroundWindow(popup);
    DestroyWindow(popup);
    EXPECT_EQ(GetActiveWindow(), main);
}

TEST_F(StateTest, FocusMovesWithMessagesAndActivatesTheTopLevelWindow) {
    TestWindow aT, bT, childT;
    HWND a = Create(&aT, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND b = Create(&bT, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = Create(&childT, WS_CHILD | WS_VISIBLE, a, RECT{0, 0, 10, 10});
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(SetFocus(child), b);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), child);
    EXPECT_EQ(SetFocus(nullptr), child);
    EXPECT_EQ(GetFocus(), nullptr);
    SetFocus(child);
    DestroyWindow(child);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(StateTest, DisabledWindowsRefuseFocusAndLoseIt) {
    TestWindow t;
    HWND h = Create(&t, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_EQ(GetFocus(), h);
    EXPECT_FALSE(EnableWindow(h, FALSE));  // was enabled
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_TRUE(EnableWindow(h, FALSE));  // was disabled already: no second WM_ENABLE
    EXPECT_EQ(log_.count(h, WM_ENABLE), 1u);
    EXPECT_EQ(SetFocus(h), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EnableWindow(h, TRUE);
    EXPECT_EQ(log_.count(h, WM_ENABLE), 2u);
    SetFocus(h);
    EXPECT_EQ(GetFocus(), h);
}

TEST_F(StateTest, ForegroundRequestsFromAnotherThreadReachADisabledOwnersModalWindow) {
    TestWindow mainT, dialogT, otherT;
    HWND main = Create(&mainT, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND dialog = Create(&dialogT, WS_POPUP | WS_VISIBLE, main);
    HWND other = Create(&otherT, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EnableWindow(main, FALSE);
    ASSERT_EQ(GetActiveWindow(), other);
    auto done = std::async(std::launch::async, [main] { return SetForegroundWindow(main); });
    PumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_TRUE(done.get());
    EXPECT_EQ(GetForegroundWindow(), dialog);
}

TEST_F(StateTest, RectanglesOfChildrenAreInScreenTermsAndMovesAreReported) {
    TestWindow mainT, childT;
    HWND main = Create(&mainT, WS_OVERLAPPEDWINDOW, nullptr, RECT{100, 50, 500, 450});
    HWND child = Create(&childT, WS_CHILD | WS_VISIBLE, main, RECT{10, 20, 60, 40});
    RECT r;
    ASSERT_TRUE(GetWindowRect(child, &r));
    RECT expected{110, 70, 160, 90};
    EXPECT_TRUE(EqualRect(&r, &expected));
    GetClientRect(child, &r);
    expected = RECT{0, 0, 50, 20};
    EXPECT_TRUE(EqualRect(&r, &expected));
    POINT p{5, 5};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 115);
    EXPECT_EQ(p.y, 75);
    ScreenToClient(main, &p);
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 25);

    log_.clear();
    MoveWindow(main, 0, 0, 400, 400, TRUE);
    EXPECT_EQ(log_.count(main, WM_MOVE), 1u);
    EXPECT_EQ(log_.count(main, WM_SIZE), 0u);  // same size
    SetWindowPos(main, HWND_TOPMOST, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOACTIVATE);
    EXPECT_EQ(log_.count(main, WM_SIZE), 1u);
    EXPECT_TRUE(GetWindowLongPtr(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    GetWindowRect(main, &r);
    expected = RECT{0, 0, 300, 200};
    EXPECT_TRUE(EqualRect(&r, &expected));
    SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(StateTest, DefaultPlacementAndTheWorkAreaWithAndWithoutABackend) {
    RECT work;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    RECT expected{0, 0, 1920, 1040};
    EXPECT_TRUE(EqualRect(&work, &expected));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_FALSE(SystemParametersInfo(0x1234, 0, &work, 0));

    TestWindow t;
    HWND h = CreateWindowEx(0, kTestClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, &t);
    RECT r, inside;
    GetWindowRect(h, &r);
    EXPECT_FALSE(IsRectEmpty(&r));
    IntersectRect(&inside, &r, &work);
    EXPECT_TRUE(EqualRect(&inside, &r));

    WinBackend backend{};
    backend.get_work_area = [](void*, RECT* area, SIZE* screen) -> BOOL {
        *area = RECT{0, 30, 1280, 720};
        *screen = SIZE{1280, 720};
        return TRUE;
    };
    SetWinBackend(&backend);
    GetWorkArea(&work);
    expected = RECT{0, 30, 1280, 720};
    EXPECT_TRUE(EqualRect(&work, &expected));
    ShowWindow(h, SW_MAXIMIZE);
    GetWindowRect(h, &r);
    EXPECT_TRUE(EqualRect(&r, &expected));
    SetWinBackend(nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

TEST_F(StateTest, PaintComesOnceForAVisibleWindowAfterOtherMessages) {
    TestWindow t;
    HWND h = Create(&t, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    PumpMessagesUntil([] { return false; }, 10);  // the paint of the first show
    log_.clear();
    RECT part{10, 10, 20, 20};
    InvalidateRect(h, &part, FALSE);
    RECT pending;
    EXPECT_TRUE(GetUpdateRect(h, &pending, FALSE));
    EXPECT_TRUE(EqualRect(&pending, &part));
    PostMessage(h, WM_USER, 0, 0);
    PumpMessagesUntil([] { return false; }, 20);
    auto order = log_.only({WM_USER, WM_PAINT});
    std::vector<std::pair<HWND, UINT>> expected = {{h, WM_USER}, {h, WM_PAINT}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(GetUpdateRect(h, &pending, FALSE));

    // A window that does not paint is not asked again and again.
    t.handler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_PAINT) return 0;
        return std::nullopt;
    };
    InvalidateRect(h, nullptr, TRUE);
    PumpMessagesUntil([] { return false; }, 20);
    EXPECT_EQ(log_.count(h, WM_PAINT), 2u);
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EXPECT_EQ(ps.rcPaint.right, 400);  // the whole client area was still owed
    EXPECT_TRUE(ps.fErase);
    EndPaint(h, &ps);

    // Hidden windows get no paint until shown.
    ShowWindow(h, SW_HIDE);
    InvalidateRect(h, nullptr, FALSE);
    PumpMessagesUntil([] { return false; }, 10);
    EXPECT_EQ(log_.count(h, WM_PAINT), 2u);
}

TEST(RectTest, HelpersFollowTheExclusiveRightAndBottomEdges) {
    RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, out;
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    RECT expected{5, 5, 10, 10};
    EXPECT_TRUE(EqualRect(&out, &expected));
    RECT apart{10, 0, 20, 10};
    EXPECT_FALSE(IntersectRect(&out, &a, &apart));  // touching edges do not overlap
    EXPECT_TRUE(IsRectEmpty(&out));
    UnionRect(&out, &a, &b);
    expected = RECT{0, 0, 15, 15};
    EXPECT_TRUE(EqualRect(&out, &expected));
    RECT empty{};
    UnionRect(&out, &empty, &b);
    EXPECT_TRUE(EqualRect(&out, &b));
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    OffsetRect(&a, 2, 3);
    InflateRect(&a, 1, 1);
    expected = RECT{1, 2, 13, 14};
    EXPECT_TRUE(EqualRect(&a, &expected));
    EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-5, 7)), -5);
    EXPECT_EQ(GET_Y_LPARAM(MAKELPARAM(-5, 7)), 7);
}

// A backend that records its calls.
struct RecordingBackend {
    std::vector<std::string> calls;
    std::atomic<int> wakes{0};
    std::atomic<int> waits{0};
    std::string last() const { return calls.empty() ? "" : calls.back(); }
};

WinBackend MakeBackend(RecordingBackend* rec) {
    WinBackend b{};
    b.context = rec;
    b.create_window = [](void* c, HWND, DWORD style, DWORD, const RECT*, const char* title) {
        static_cast<RecordingBackend*>(c)->calls.push_back(std::string("create ") + title +
                                                           ((style & WS_POPUP) ? " popup" : ""));
        return 0;
    };
    b.destroy_window = [](void* c, HWND) { static_cast<RecordingBackend*>(c)->calls.push_back("destroy"); };
    b.show_window = [](void* c, HWND, int command) {
        static_cast<RecordingBackend*>(c)->calls.push_back("show " + std::to_string(command));
    };
    b.move_window = [](void* c, HWND, const RECT* r) {
        static_cast<RecordingBackend*>(c)->calls.push_back("move " + std::to_string(r->left) + "," +
                                                           std::to_string(r->top));
    };
    b.set_title = [](void* c, HWND, const char* title) {
        static_cast<RecordingBackend*>(c)->calls.push_back(std::string("title ") + title);
    };
    b.raise_window = [](void* c, HWND) { static_cast<RecordingBackend*>(c)->calls.push_back("raise"); };
    b.present = [](void* c, HWND, const RECT*) {
        static_cast<RecordingBackend*>(c)->calls.push_back("present");
    };
    b.wait_events = [](void* c, int timeoutMs) {
        auto* rec = static_cast<RecordingBackend*>(c);
        ++rec->waits;
        // Sleeps in small steps until woken, like a native event wait.
        for (int slept = 0; (timeoutMs < 0 || slept < timeoutMs) && rec->wakes.load() == 0; ++slept)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rec->wakes = 0;
    };
    b.wake = [](void* c) { ++static_cast<RecordingBackend*>(c)->wakes; };
    return b;
}

TEST_F(StateTest, TopLevelWindowsReachTheBackendAndIdleWaitsGoThroughIt) {
    RecordingBackend rec;
    WinBackend backend = MakeBackend(&rec);
    SetWinBackend(&backend);
    TestWindow mainT, childT;
    HWND main = Create(&mainT, WS_OVERLAPPEDWINDOW, nullptr, RECT{1, 2, 101, 102}, "Vardo Debug");
    Create(&childT, WS_CHILD | WS_VISIBLE, main, RECT{0, 0, 5, 5});  // children stay inside the kit
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"create Vardo Debug"}));
    ShowWindow(main, SW_SHOWMAXIMIZED);
    EXPECT_NE(std::find(rec.calls.begin(), rec.calls.end(), "show 3"), rec.calls.end());
    EXPECT_NE(std::find(rec.calls.begin(), rec.calls.end(), "move 0,0"), rec.calls.end());
    SetWindowText(main, "调试");
    EXPECT_EQ(rec.last(), "title 调试");
    SetForegroundWindow(main);
    EXPECT_EQ(rec.last(), "raise");
    PAINTSTRUCT ps;
    BeginPaint(main, &ps);
    EndPaint(main, &ps);
    EXPECT_EQ(rec.last(), "present");

    // A post from another thread wakes the backend's wait.
    auto posted = std::async(std::launch::async, [main] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return PostMessage(main, WM_USER + 3, 0, 0);
    });
    MSG m;
    do {
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    } while (m.message != WM_USER + 3);
    EXPECT_TRUE(posted.get());
    EXPECT_GT(rec.waits.load(), 0);

    DestroyWindow(main);
    EXPECT_EQ(rec.last(), "destroy");
    SetWinBackend(nullptr);
}

}  // namespace
