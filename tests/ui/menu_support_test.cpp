// The kit's extension points that popup menus are built on: a list and a container element
// subclassed by the program, created through the builder callback, shown in a popup window,
// with controls inside items that take the mouse and hidden sub-items.
#include <gtest/gtest.h>

#include "platform/win_window.h"
#include "ui/driver.h"
#include "ui/kit.h"

using namespace DuiLib;

namespace {

// Builds a popup menu out of subclasses of the kit's list and container row and checks that the
// kit calls into them. PopupMenu builds the skin when its window is created; MenuCallback supplies
// the two menu classes, and Menu accepts only MenuElement children. The window then takes the size
// that Menu estimates from its visible items. Clicks and paints reach the overrides in
// MenuElement, which record them in static members that the test resets first and reads at the
// end.
class MenuElement : public CListContainerElementUI {
  public:
    MenuElement() {
        SetFixedHeight(25);
        SetMouseChildEnabled(true);
    }
    LPCTSTR GetClass() const override { return "MenuElementUI"; }
    void* GetInterface(LPCTSTR name) override {
        // Answers to its own name first and passes all others to the base, so the element still
        // counts as a list item. The caller must cast the result back to MenuElement.
        if (StrEqNoCase(name, "MenuElement")) return this;
        return CListContainerElementUI::GetInterface(name);
    }
    void DoEvent(TEventUI& event) override {
        // Noted before the base class handles the event, and only for presses that reach the item
        // itself.
        if (event.Type == UIEVENT_BUTTONDOWN && IsEnabled()) pressed.push_back(GetName());
        CListContainerElementUI::DoEvent(event);
    }
    void DrawItemText(HDC hDC, const RECT& rc) override {
        ++drawn;
        CListContainerElementUI::DrawItemText(hDC, rc);
    }
    static std::vector<std::string> pressed;
    static int drawn;
};
std::vector<std::string> MenuElement::pressed;
int MenuElement::drawn = 0;

class Menu : public CListUI {
  public:
    // A menu has no columns to show; a visible header would take height that EstimateSize does not
    // count.
    Menu() { GetHeader()->SetVisible(false); }
    LPCTSTR GetClass() const override { return "MenuUI"; }
    void* GetInterface(LPCTSTR name) override {
        if (StrEqNoCase(name, "Menu")) return this;
        return CListUI::GetInterface(name);
    }
    // The checks run from left to right: null is refused first, then foreign controls, and only an
    // accepted one reaches the base class.
    bool Add(CControlUI* c) override { return c && c->GetInterface("MenuElement") && CListUI::Add(c); }
    bool AddAt(CControlUI* c, int i) override {
        return c && c->GetInterface("MenuElement") && CListUI::AddAt(c, i);
    }
    // Ignores the room on offer. The width is that of the widest visible item but at least 120,
    // the height the sum of the fixed heights: three items of 25 give 75.
    SIZE EstimateSize(SIZE) override {
        SIZE sz{0, 0};
        for (int i = 0; i < GetCount(); ++i) {
            CControlUI* c = GetItemAt(i);
            if (!c->IsVisible()) continue;
            sz.cx = std::max(sz.cx, static_cast<int32_t>(std::max(c->GetFixedWidth(), 120)));
            sz.cy += c->GetFixedHeight();
        }
        return sz;
    }
};

class MenuCallback : public IDialogBuilderCallback {
  public:
    CControlUI* CreateControl(LPCTSTR cls) override {
        if (StrEqNoCase(cls, "Menu")) return new Menu;
        if (StrEqNoCase(cls, "MenuElement")) return new MenuElement;
        // Null means the name is not one of these two classes, which leaves CheckBox and Label to
        // the builder.
        return nullptr;
    }
};

// The label is there to be refused. sub_a is a child of item_sub and not of the menu, so it does
// not add to the menu's count.
const char* kMenuSkin = R"(<Window><Menu name="menu">
    <MenuElement name="item_close" text="关闭"/>
    <MenuElement name="item_opt"><CheckBox name="opt_box" text="选项" width="100"/></MenuElement>
    <MenuElement name="item_sub" text="more"><MenuElement name="sub_a" text="a"/></MenuElement>
    <Label name="not_an_item" text="refused"/>
  </Menu></Window>)";

class PopupMenu : public CWindowWnd {
  public:
    CPaintManagerUI pm;
    MenuCallback cb;

  protected:
    LPCTSTR GetWindowClassName() const override { return "MenuWnd"; }
    LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_CREATE) {
            // The paint manager gets its window before the tree is built and attached to it.
            pm.Init(m_hWnd);
            CDialogBuilder b;
            CControlUI* root = b.Create(kMenuSkin, nullptr, &cb, &pm);
            pm.AttachDialog(root);
            // Sub-items stay hidden inside their item.
            if (auto* sub = pm.FindControl("sub_a")) sub->SetInternVisible(false);
            RECT work{};
            GetWorkArea(&work);
            SIZE sz = root->EstimateSize(SIZE{work.right - work.left, work.bottom - work.top});
            // SWP_NOMOVE makes the two zeros for the position meaningless; only the size changes.
            SetWindowPos(m_hWnd, nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER);
            return 0;
        }
        LRESULT r = 0;
        // Messages the paint manager has dealt with end here with its result; the rest go on to
        // the base window.
        if (pm.MessageHandler(msg, w, l, r)) return r;
        return CWindowWnd::HandleMessage(msg, w, l);
    }
};

TEST(MenuSupport, ProgramClassesBuildShowAndTakeClicks) {
    // The static records outlive any single menu, so they are emptied before this one is built.
    MenuElement::pressed.clear();
    MenuElement::drawn = 0;
    PopupMenu menu;
    HWND hwnd =
        menu.Create(nullptr, "", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 300, 200, 0, 0);
    ASSERT_NE(hwnd, nullptr);
    RECT rc{};
    GetClientRect(hwnd, &rc);
    EXPECT_EQ(rc.bottom, 75);  // three items of 25
    auto* list = static_cast<Menu*>(menu.pm.FindControl("menu")->GetInterface("Menu"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3);  // the label was refused
    EXPECT_EQ(menu.pm.FindControl("not_an_item"), nullptr);
    // A control inside an item takes the click itself.
    auto* box = static_cast<CCheckBoxUI*>(menu.pm.FindControl("opt_box")->GetInterface("CheckBox"));
    UiDriver::Click(box);
    EXPECT_TRUE(box->GetCheck());
    UiDriver::Click(menu.pm.FindControl("item_close"));
    // The click on the check box came first and is missing from the list: had the item around it
    // seen the press, item_opt would be here.
    EXPECT_EQ(MenuElement::pressed, (std::vector<std::string>{"item_close"}));
    // Painting goes through the program's DrawItemText; the hidden sub-item is not drawn.
    ASSERT_TRUE(menu.pm.Render());
    // One call for each item of the menu in a single paint. A fourth would mean that sub_a was
    // drawn.
    EXPECT_EQ(MenuElement::drawn, 3);
    DestroyWindow(hwnd);
}

}  // namespace
