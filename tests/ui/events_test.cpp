// Notification order and the event rules: delegates before notifiers, every delegate runs,
// "click" before a check box toggles, option groups, focus and keys, and controls removed by
// their own handlers.
#include <gtest/gtest.h>

#include "ui/driver.h"
#include "ui/kit.h"

using namespace DuiLib;
using UiDriver::CNotifyRecorder;

namespace {

// Builds small dialogs from XML, drives them with simulated input and compares the events that
// come out. Fixture creates the tree, attaches the root to its own paint manager, sets a client
// size and lays out, so controls have positions before a test clicks them. Logger and
// CNotifyRecorder then listen, and the tests compare what they heard, in order where the order
// matters. A recorder is created after the setup, so it starts with nothing from the first layout.
struct Fixture {
    CPaintManagerUI pm;
    CControlUI* root = nullptr;
    explicit Fixture(const char* xml, int cx = 400, int cy = 300) {
        CDialogBuilder builder;
        root = builder.Create(xml, nullptr, nullptr, &pm);
        pm.AttachDialog(root);
        pm.SetClientSize(cx, cy);
        pm.UpdateLayout();
    }
    // T must be the very type that the control hands out under this interface name, because the
    // cast from void* checks nothing. An unknown control name gives null.
    template <class T>
    T* Find(const char* name, const char* iface) {
        CControlUI* c = pm.FindControl(name);
        return c ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
    }
};

// Appends its tag and an event type to a shared log.
struct Logger : INotifyUI {
    // The log is borrowed: it must outlive the logger, and several loggers share one log so that
    // the order between them shows.
    Logger(std::vector<std::string>* log, std::string tag) : log(log), tag(std::move(tag)) {}
    void Notify(TNotifyUI& msg) override { log->push_back(tag + ":" + msg.sType); }
    bool OnNotify(void* p) {
        log->push_back(tag + ":" + static_cast<TNotifyUI*>(p)->sType);
        return false;  // answers false; the walk must go on
    }
    std::vector<std::string>* log;
    std::string tag;
};

// o1 starts selected, so choosing another member of the group has something to deselect. The bare
// Control at the end takes the height left over.
const char* kButtons = R"(<VerticalLayout><Button name="btn" text="B" height="30"/>
    <CheckBox name="chk" text="C" height="30"/>
    <Option name="o1" group="grp" height="20" selected="true"/><Option name="o2" group="grp" height="20"/>
    <Option name="o3" group="grp" height="20"/><Control/></VerticalLayout>)";

TEST(Notify, SenderDelegatesThenNotifiersInOrderAllOfThem) {
    Fixture f(kButtons);
    std::vector<std::string> log;
    Logger d1(&log, "d1"), d2(&log, "d2"), n1(&log, "n1"), n2(&log, "n2");
    CControlUI* btn = f.pm.FindControl("btn");
    btn->OnNotify += MakeDelegate(&d1, &Logger::OnNotify);
    btn->OnNotify += MakeDelegate(&d2, &Logger::OnNotify);
    f.pm.AddNotifier(&n1);
    f.pm.AddNotifier(&n2);
    UiDriver::Click(btn);
    std::vector<std::string> clicks;
    // Only the click lines are compared, so other events raised by the same mouse input do not
    // matter.
    for (auto& l : log)
        if (l.find(":click") != std::string::npos) clicks.push_back(l);
    EXPECT_EQ(clicks, (std::vector<std::string>{"d1:click", "d2:click", "n1:click", "n2:click"}));
    // Unsubscribed delegates and removed notifiers hear nothing more.
    log.clear();
    // This is a newly made delegate, so removal has to find the subscribed one by comparing object
    // and method, not identity.
    btn->OnNotify -= MakeDelegate(&d1, &Logger::OnNotify);
    f.pm.RemoveNotifier(&n2);
    // The log is read straight after this call, so delivery must be finished when SendNotify
    // returns.
    f.pm.SendNotify(btn, "custom", 7, 9);
    EXPECT_EQ(log, (std::vector<std::string>{"d2:custom", "n1:custom"}));
}

TEST(Notify, CustomNotificationCarriesItsParameters) {
    Fixture f(kButtons);
    CNotifyRecorder rec(&f.pm);
    // The two values differ, so swapped parameters would show.
    f.pm.SendNotify(f.pm.FindControl("btn"), "resselectchanged", 11, 22);
    ASSERT_EQ(rec.Entries().size(), 1u);
    EXPECT_EQ(rec.Entries()[0].type, "resselectchanged");
    EXPECT_EQ(rec.Entries()[0].sender, "btn");
    EXPECT_EQ(rec.Entries()[0].wParam, 11u);
    EXPECT_EQ(rec.Entries()[0].lParam, 22);
}

TEST(Notify, ClickComesBeforeTheCheckBoxToggles) {
    Fixture f(kButtons);
    auto* chk = f.Find<CCheckBoxUI>("chk", "CheckBox");
    std::vector<std::string> seen;
    chk->OnNotify += MakeDelegate(std::function<bool(void*)>([&](void* p) {
        auto* msg = static_cast<TNotifyUI*>(p);
        // The suffix is the state at the moment of the event. The first click finds the box off
        // and gives "click/off"; it then toggles and gives "selectchanged/on".
        seen.push_back(msg->sType + (chk->GetCheck() ? "/on" : "/off"));
        return true;
    }));
    UiDriver::Click(chk);
    UiDriver::Click(chk);
    std::vector<std::string> relevant;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    for (auto& s : seen)
        if (s.rfind("click", 0) == 0 || s.rfind("selectchanged", 0) == 0) relevant.push_back(s);
    EXPECT_EQ(relevant,
              (std::vector<std::string>{"click/off", "selectchanged/on", "click/on", "selectchanged/off"}));
    // From code: the event only when asked.
    CNotifyRecorder rec(&f.pm);
    // Two clicks have left the box off, so both calls below are real changes and only the second
    // argument decides about the event.
    chk->SetCheck(true, false);
    EXPECT_EQ(rec.Count("selectchanged"), 0u);
    chk->SetCheck(false, true);
    EXPECT_EQ(rec.Count("selectchanged"), 1u);
}

TEST(Notify, OptionGroupKeepsOneSelected) {
    Fixture f(kButtons);
    auto* o1 = f.Find<COptionUI>("o1", "Option");
    auto* o2 = f.Find<COptionUI>("o2", "Option");
    auto* o3 = f.Find<COptionUI>("o3", "Option");
    CNotifyRecorder rec(&f.pm);
    // o1 is selected at this point, so this click changes two options: o1 goes off and o2 goes on.
    UiDriver::Click(o2);
    EXPECT_FALSE(o1->IsSelected());
    EXPECT_TRUE(o2->IsSelected());
    EXPECT_FALSE(o3->IsSelected());
    // Clicking the selected option of a group keeps it selected.
    UiDriver::Click(o2);
    EXPECT_TRUE(o2->IsSelected());
    // Two clicks but only one pair of events: the first click reported o1 going off before o2
    // going on, the second one nothing.
    EXPECT_EQ(rec.Lines("selectchanged"), (std::vector<std::string>{"selectchanged:o1", "selectchanged:o2"}));
    // Selecting from code has to clear the rest of the group just as a click does.
    o3->Selected(true);
    EXPECT_FALSE(o2->IsSelected());
    // A removed member leaves its group.
    static_cast<CContainerUI*>(f.root)->Remove(o1);
    ASSERT_NE(f.pm.GetOptionGroup("grp"), nullptr);
    // Three members less o1 leaves two.
    EXPECT_EQ(f.pm.GetOptionGroup("grp")->size(), 2u);
}

TEST(Notify, DisabledOrHiddenButtonsSendNothing) {
    Fixture f(kButtons);
    CNotifyRecorder rec(&f.pm);
    CControlUI* btn = f.pm.FindControl("btn");
    btn->SetEnabled(false);
    UiDriver::Click(btn);
    EXPECT_FALSE(btn->Activate());
    // Enabled again before hiding, so the next refusal can only come from the hidden state.
    btn->SetEnabled(true);
    btn->SetVisible(false);
    EXPECT_FALSE(btn->Activate());
    // Covers the click on the disabled button and both refused Activate calls.
    EXPECT_EQ(rec.Count("click"), 0u);
    btn->SetVisible(true);
    EXPECT_TRUE(btn->Activate());
    EXPECT_EQ(rec.Count("click"), 1u);
}

TEST(Notify, PressAndReleaseOutsideIsNoClick) {
    Fixture f(kButtons);
    CNotifyRecorder rec(&f.pm);
    POINT in = UiDriver::CenterOf(f.pm.FindControl("btn"));
    UiDriver::Deliver(&f.pm, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
    // The button fills the top 30 pixels of a 300 high client area, so y = 290 is outside it but
    // still inside the window.
    UiDriver::Deliver(&f.pm, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(in.x, 290));
    UiDriver::Deliver(&f.pm, WM_LBUTTONUP, 0, MAKELPARAM(in.x, 290));
    EXPECT_EQ(rec.Count("click"), 0u);
}

TEST(Notify, AHandlerMayRemoveTheControlThatCallsIt) {
    Fixture f(
        R"(<VerticalLayout name="r"><Button name="self_removing" height="30"/><Control/></VerticalLayout>)");
    auto* root = static_cast<CContainerUI*>(f.root);
    CControlUI* btn = f.pm.FindControl("self_removing");
    bool destroyed = false;
    // The assignment is also the return value, so the handler answers true.
    btn->OnDestroy += MakeDelegate(std::function<bool(void*)>([&](void*) { return destroyed = true; }));
    btn->OnNotify += MakeDelegate(std::function<bool(void*)>([&](void* p) {
        // The type check matters: the button hears other events too, and it may be removed only
        // once. After that btn must not be used.
        if (static_cast<TNotifyUI*>(p)->sType == "click") root->Remove(btn);
        return true;
    }));
    CNotifyRecorder rec(&f.pm);
    UiDriver::Click(btn);  // must not touch freed memory (the sanitizer pass checks)
    EXPECT_TRUE(destroyed);
    // The recorder hangs on the paint manager, not on the button, and must still count the click
    // whose sender was removed while it was being handled.
    EXPECT_EQ(rec.Count("click"), 1u);
    EXPECT_EQ(f.pm.FindControl("self_removing"), nullptr);
}

TEST(Focus, ClickTabAndNotifications) {
    Fixture f(R"(<VerticalLayout><Edit name="e1" height="24"/><Edit name="e2" height="24"/>
                 <Button name="b" height="24"/><Control/></VerticalLayout>)");
    CNotifyRecorder rec(&f.pm);
    CControlUI* e1 = f.pm.FindControl("e1");
    CControlUI* e2 = f.pm.FindControl("e2");
    UiDriver::Click(e1);
    EXPECT_EQ(f.pm.GetFocus(), e1);
    EXPECT_TRUE(e1->IsFocused());
    UiDriver::PressKey(&f.pm, VK_TAB);
    EXPECT_EQ(f.pm.GetFocus(), e2);
    EXPECT_FALSE(e1->IsFocused());
    UiDriver::PressKey(&f.pm, VK_TAB, /*shift=*/true);
    EXPECT_EQ(f.pm.GetFocus(), e1);
    // e1 loses the focus first, to e2, so it heads the list although e2 loses it later.
    EXPECT_EQ(rec.Lines("killfocus").front(), "killfocus:e1");
    // A focused control that goes away leaves no focus behind.
    e1->SetVisible(false);
    EXPECT_EQ(f.pm.GetFocus(), nullptr);
}

TEST(Keys, EnterWithoutAnEditIsTheWindowsReturn) {
    Fixture f(kButtons);
    CNotifyRecorder rec(&f.pm);
    // The dialog has no edit and nothing has been given the focus yet.
    UiDriver::PressKey(&f.pm, VK_RETURN);
    EXPECT_EQ(rec.Count("return"), 1u);
    // Space on a focused button clicks it.
    UiDriver::Focus(f.pm.FindControl("btn"));
    UiDriver::PressKey(&f.pm, VK_SPACE);
    // All clicks are listed, so this also proves that the Return key before did not click
    // anything.
    EXPECT_EQ(rec.Lines("click"), (std::vector<std::string>{"click:btn"}));
}

TEST(Notify, WindowInitIsSentOnceAfterTheFirstLayout) {
    // Fixture is not used here because its constructor already runs the first layout, before a
    // recorder could listen.
    CPaintManagerUI pm;
    CDialogBuilder builder;
    pm.AttachDialog(builder.Create("<VerticalLayout name=\"r\"/>", nullptr, nullptr, &pm));
    CNotifyRecorder rec(&pm);
    pm.UpdateLayout();
    // Asks for a real second layout; without it the next call could have nothing to do and would
    // prove nothing.
    pm.NeedUpdate();
    pm.UpdateLayout();
    EXPECT_EQ(rec.Lines("windowinit"), (std::vector<std::string>{"windowinit:r"}));
}

}  // namespace
