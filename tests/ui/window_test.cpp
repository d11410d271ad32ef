// Kit windows on the window layer: skin windows, the message order of WindowImplBase, default
// keys, modal windows, the combo's drop-down window and the hit test of borderless windows.
#include <gtest/gtest.h>

#include "platform/win_window.h"
#include "ui/driver.h"
#include "ui/kit.h"

using namespace DuiLib;
using UiDriver::CNotifyRecorder;

namespace {

// Runs kit windows through creation, input and closing, and checks what their user and their owner
// would see. SkinWindow puts a skin on WindowImplBase and logs what arrives, while PlainDialog
// does the same wiring by hand on CWindowWnd. Input comes from UiDriver or from posted messages,
// and results that may come later are awaited by pumping messages up to a limit. The numbers in
// this skin, 320 by 200 with borders of 4 and a caption of 30, return in the size check and the
// hit test.
const char* kSkin = R"(<Window size="320,200" sizebox="4,4,4,4" caption="0,0,0,30">
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <HorizontalLayout name="title" height="30"><Label name="caption_label" text="标题"/>
      <Button name="close_btn" text="X" width="30"/></HorizontalLayout>
    <Combo name="combo" height="24"><ListLabelElement text="adb"/><ListLabelElement text="fex"/></Combo>
    <Control/>
  </VerticalLayout></Window>)";

// A skin window whose behaviour a test steers through its fields. skin is fetched while Create
// runs, so it has to be set before that; keepOnEscape is looked at only when Escape arrives.
class SkinWindow : public WindowImplBase {
  public:
    std::vector<std::string> log;
    bool keepOnEscape = false;
    int initCalls = 0;
    const char* skin = kSkin;

    void InitWindow() override { ++initCalls; }
    void Notify(TNotifyUI& msg) override {
        // Logged before it is acted on, so the entry is there even when the click closes the
        // window.
        log.push_back("notify:" + msg.sType);
        // The 7 is the close code that ShowModal hands back in the modal test.
        if (msg.sType == "click" && msg.pSender->GetName() == "close_btn") Close(7);
    }
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override {
        // TRUE says the key has been dealt with. The base class then never sees Escape, and it is
        // the base class that would close the window; other keys still go there.
        if (wParam == VK_ESCAPE && keepOnEscape) return TRUE;
        return WindowImplBase::ResponseDefaultKeyEvent(wParam);
    }

  protected:
    CDuiString GetSkinFolder() override { return ""; }
    // Hands over the XML itself instead of a file name.
    CDuiString GetSkinFile() override { return skin; }
    LPCTSTR GetWindowClassName() const override { return "KitTestWnd"; }
    // bHandled carries a value in both directions: the one it arrives with is logged, then it is
    // set to claim the message. Other messages return 0 and leave the flag as it came.
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) override {
        if (uMsg == WM_USER + 5) {
            log.push_back(bHandled ? "custom:flag-set" : "custom:flag-clear");
            bHandled = TRUE;
        }
        return 0;
    }
};

// Pumps messages until done holds or the limit runs out, and answers which of the two happened, so
// callers can assert on it.
bool Pump(const std::function<bool()>& done) {
    return PumpMessagesUntil(done, 3000);
}

TEST(SkinWindow, BuildsInitialisesAndSendsWindowInit) {
    SkinWindow w;
    // Width and height are 0 here, which leaves the size to the skin. A popup style has no frame,
    // so the client area is the full 320 by 200.
    ASSERT_NE(w.Create(nullptr, "test", WS_POPUP | WS_VISIBLE, 0, 10, 10, 0, 0), nullptr);
    EXPECT_EQ(w.initCalls, 1);
    RECT rc{};
    GetClientRect(w.GetHWND(), &rc);
    EXPECT_EQ(rc.right, 320);  // the skin's size
    EXPECT_EQ(rc.bottom, 200);
    // The notification need not have arrived when Create returns, so the log is searched again
    // while messages are pumped.
    EXPECT_TRUE(
        Pump([&] { return std::find(w.log.begin(), w.log.end(), "notify:windowinit") != w.log.end(); }));
    EXPECT_NE(w.GetPaintManager()->FindControl("caption_label"), nullptr);
    DestroyWindow(w.GetHWND());
}

// FindWindow also returns a tooltip window that exists but is not shown. The visibility check
// turns that into null, so waiting on this function means waiting for something the user could
// see.
HWND ShownToolTip() {
    HWND tip = FindWindow("KitToolTip", nullptr);
    return tip && IsWindowVisible(tip) ? tip : nullptr;
}

TEST(SkinWindow, TooltipsShowAfterAPauseBelowThePointerAndGoWithIt) {
    SkinWindow w;
    w.skin = R"(<Window size="300,120"><VerticalLayout bkcolor="#FFFFFFFF">
      <Button name="tip_btn" text="连接" height="40" tooltip="连接设备"/><Button name="plain" text="x"/>
      </VerticalLayout></Window>)";
    ASSERT_NE(w.Create(nullptr, "tips", WS_POPUP | WS_VISIBLE, 0, 100, 100, 0, 0), nullptr);
    CPaintManagerUI* pm = w.GetPaintManager();
    CControlUI* tipped = pm->FindControl("tip_btn");
    // Taken before the tooltip appears, to be compared with the state after it.
    const HWND active = GetActiveWindow();
    const HWND focus = GetFocus();
    UiDriver::MoveMouse(pm, UiDriver::CenterOf(tipped));
    ASSERT_TRUE(Pump([] { return ShownToolTip() != nullptr; }));
    HWND tip = ShownToolTip();
    char text[64] = {};
    GetWindowText(tip, text, sizeof text);
    EXPECT_STREQ(text, "连接设备");
    EXPECT_EQ(GetActiveWindow(), active);  // shown without taking the activation or the focus
    EXPECT_EQ(GetFocus(), focus);
    RECT rc{};
    GetWindowRect(tip, &rc);
    POINT pointer = UiDriver::CenterOf(tipped);
    // CenterOf gives client coordinates and GetWindowRect gives screen coordinates, so the point
    // is converted before the two are compared.
    ClientToScreen(w.GetHWND(), &pointer);
    EXPECT_GT(rc.top, pointer.y);
    EXPECT_GT(rc.right - rc.left, 0);
    // Onto a control without a tooltip: gone at once.
    UiDriver::MoveMouse(pm, UiDriver::CenterOf(pm->FindControl("plain")));
    // No messages are pumped between the move and this check, so the tooltip has to go during the
    // move itself, and be destroyed, not just hidden.
    EXPECT_FALSE(IsWindow(tip));
    // Back again, then a press takes it away.
    UiDriver::MoveMouse(pm, UiDriver::CenterOf(tipped));
    ASSERT_TRUE(Pump([] { return ShownToolTip() != nullptr; }));
    UiDriver::Click(tipped);
    // Uses FindWindow and not the helper above, so a window left behind hidden would fail too.
    EXPECT_EQ(FindWindow("KitToolTip", nullptr), nullptr);
    DestroyWindow(w.GetHWND());
}

TEST(SkinWindow, CustomMessagesReachHandleCustomMessageWithTheFlagCleared) {
    SkinWindow w;
    ASSERT_NE(w.Create(nullptr, "test", WS_POPUP, 0), nullptr);
    // Sent and not posted: the handler has run by the time this returns, and its entry is the last
    // one in the log.
    SendMessage(w.GetHWND(), WM_USER + 5, 0, 0);
    EXPECT_EQ(w.log.back(), "custom:flag-clear");
    DestroyWindow(w.GetHWND());
}

TEST(SkinWindow, EscapeClosesUnlessTheWindowTakesIt) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "closed");
        SkinWindow w;
        w.keepOnEscape = keep;
        // The handle is kept in a local so that IsWindow can still be asked about it after the
        // window has closed.
        HWND hwnd = w.Create(nullptr, "test", WS_POPUP | WS_VISIBLE, 0);
        ASSERT_NE(hwnd, nullptr);
        UiDriver::PressKey(w.GetPaintManager(), VK_ESCAPE);
        // When Escape is kept, this wait is meant to run out, so it gets the short limit. The
        // closing case gets the long one and ends as soon as the window is gone.
        PumpMessagesUntil([&] { return !IsWindow(hwnd); }, keep ? 200 : 3000);
        EXPECT_EQ(IsWindow(hwnd) != FALSE, keep);
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
}

// Everything is queued before ShowModal is called, because that call does not return until the
// window has closed.
TEST(SkinWindow, ShowModalAnswersTheCloseCode) {
    SkinWindow w;
    HWND hwnd = w.Create(nullptr, "modal", WS_POPUP, 0);
    ASSERT_NE(hwnd, nullptr);
    // The click runs inside the modal loop and closes with code 7.
    PostMessage(hwnd, WM_USER + 6, 0, 0);
    CControlUI* close = w.GetPaintManager()->FindControl("close_btn");
    POINT pt = UiDriver::CenterOf(close);
    // Press and release at the same point make a click on close_btn, which reaches Notify and
    // closes the window with 7.
    PostMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    PostMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(w.ShowModal(), 7u);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(SkinWindow, ComboDropDownChoosesAnItem) {
    SkinWindow w;
    ASSERT_NE(w.Create(nullptr, "combo", WS_POPUP | WS_VISIBLE, 0, 100, 100, 0, 0), nullptr);
    CPaintManagerUI* pm = w.GetPaintManager();
    // Has to exist before the click, or the "dropdown" notification would go uncounted.
    CNotifyRecorder rec(pm);
    auto* combo = static_cast<CComboUI*>(pm->FindControl("combo")->GetInterface("Combo"));
    UiDriver::Click(combo);
    EXPECT_EQ(rec.Count("dropdown"), 1u);
    ASSERT_TRUE(combo->IsDroppedDown());
    CPaintManagerUI* drop = combo->GetDropDownManager();
    ASSERT_NE(drop, nullptr);
    // Its window sits right below the combo, in screen coordinates.
    RECT dropRect{}, comboRect = combo->GetPos();
    GetWindowRect(drop->GetPaintWindow(), &dropRect);
    // The bottom of a RECT is exclusive, so left and bottom name the first point under the combo:
    // the drop-down neither overlaps it nor leaves a gap.
    POINT below{comboRect.left, comboRect.bottom};
    ClientToScreen(w.GetHWND(), &below);
    EXPECT_EQ(dropRect.left, below.x);
    EXPECT_EQ(dropRect.top, below.y);
    // The items need their positions before Click can aim at the centre of one.
    drop->UpdateLayout();
    auto* dropList = static_cast<CListUI*>(drop->GetRoot()->GetInterface("List"));
    ASSERT_EQ(dropList->GetCount(), 2);
    UiDriver::Click(dropList->GetItemAt(1));
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetText(), "fex");
    // Choosing in the drop-down gives one notification, sent in the combo's name to the manager of
    // the main window.
    EXPECT_EQ(rec.Lines("itemselect"), (std::vector<std::string>{"itemselect:combo"}));
    EXPECT_TRUE(Pump([&] { return !combo->IsDroppedDown(); }));
    DestroyWindow(w.GetHWND());
}

TEST(SkinWindow, BorderlessHitTestGivesSizeBordersAndCaption) {
    SkinWindow w;
    HWND hwnd = w.Create(nullptr, "hit", WS_POPUP | WS_VISIBLE, 0, 200, 100, 0, 0);
    ASSERT_NE(hwnd, nullptr);
    w.GetPaintManager()->UpdateLayout();
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    // Points inside the 320 by 200 window. With borders of 4, x = 1 lies in the left border and x
    // = 318 in the right one, which starts at 316; y = 198 lies in the bottom one, from 196.
    // (40,15) is on the title label and still counts as caption, while (305,15) is on the close
    // button, which fills the last 30 of the width and must get its clicks as client area.
    struct Case {
        int x, y;
        LRESULT expect;
    } cases[] = {
        {1, 1, HTTOPLEFT},   {160, 1, HTTOP},        {318, 1, HTTOPRIGHT}, {1, 100, HTLEFT},
        {318, 100, HTRIGHT}, {1, 198, HTBOTTOMLEFT}, {160, 198, HTBOTTOM}, {318, 198, HTBOTTOMRIGHT},
        {40, 15, HTCAPTION}, {305, 15, HTCLIENT},    {160, 120, HTCLIENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // WM_NCHITTEST carries screen coordinates, so the window's origin is added to each point.
        EXPECT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(rc.left + c.x, rc.top + c.y)), c.expect);
    }
    DestroyWindow(hwnd);
}

// A plain CWindowWnd with its own manager, as dialogs without WindowImplBase are written.
class PlainDialog : public CWindowWnd, public INotifyUI {
  public:
    CPaintManagerUI pm;
    bool finalCalled = false;
    void Notify(TNotifyUI& msg) override {
        // The sender is not looked at: a click from any control closes the dialog.
        if (msg.sType == "click") Close(IDCANCEL);
    }

  protected:
    LPCTSTR GetWindowClassName() const override { return "UIMainFrame"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        // Arrives while Create is still running, with m_hWnd already set. The manager is bound to
        // the window first, then given its tree, then told whom to notify.
        if (uMsg == WM_CREATE) {
            pm.Init(m_hWnd);
            CDialogBuilder b;
            pm.AttachDialog(
                b.Create("<VerticalLayout><Button name=\"ok\" height=\"30\"/><Control/></VerticalLayout>",
                         nullptr, nullptr, &pm));
            pm.AddNotifier(this);
            return 0;
        }
        LRESULT lRes = 0;
        // The manager gets each later message first. If it answers true, lRes is the result;
        // otherwise the base class handles the message.
        if (pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    void OnFinalMessage(HWND) override { finalCalled = true; }
};

TEST(PlainWindow, ClickClosesAndTheFinalMessageArrives) {
    PlainDialog d;
    HWND hwnd = d.Create(nullptr, "dlg", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 200, 100);
    ASSERT_NE(hwnd, nullptr);
    d.CenterWindow();
    UiDriver::Click(d.pm.FindControl("ok"));
    // Close does not have to finish within the click, so the final message is awaited. After it
    // the object no longer holds a handle.
    EXPECT_TRUE(Pump([&] { return d.finalCalled; }));
    EXPECT_EQ(d.GetHWND(), nullptr);
}

}  // namespace
