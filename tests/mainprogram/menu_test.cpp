// The popup menus on headless windows: clicks, sub-menus, closing and placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu.h"
#include "ui/driver.h"
#include "ui/kit.h"

namespace vardodebug::menu {
namespace {

using namespace DuiLib;

// What the host window received from the menus.
struct HostRecord {
    std::vector<std::string> clicks;
    std::vector<std::string> inits;
    std::vector<CControlUI*> initRoots;
};
HostRecord* g_record = nullptr;  // the running test's record

LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_record && message == UM_MENU_CLICK)
        g_record->clicks.push_back(reinterpret_cast<const char*>(wParam));
    if (g_record && message == UM_MENU_INIT) {
        g_record->inits.push_back(reinterpret_cast<const char*>(lParam));
        g_record->initRoots.push_back(reinterpret_cast<CControlUI*>(wParam));
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

const char kSkin[] = R"(<Window><Menu name="root" itemtextpadding="10,0,10,0">
  <MenuElement name="leaf" text="Leaf item" width="160"/>
  <MenuElement name="disabled_leaf" text="Disabled" enabled="false"/>
  <MenuElement name="parent" text="Parent item">
    <MenuElement name="sub_leaf" text="Sub leaf" width="150"/>
    <MenuElement name="sub_other" text="Sub other"/>
  </MenuElement>
</Menu></Window>)";

std::vector<CMenuWnd*> OpenMenus() {
    std::vector<CMenuWnd*> menus;
    for (ContextMenuReceiver* r : ContextMenuObserver().Receivers())
        if (auto* m = dynamic_cast<CMenuWnd*>(r)) menus.push_back(m);
    return menus;
}

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_record = &record_;
        WNDCLASS wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "MenuTestHost";
        RegisterClass(&wc);
        host_ = CreateWindowEx(0, "MenuTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 800, 600,
                               nullptr, nullptr);
        ASSERT_NE(host_, nullptr);
    }
    void TearDown() override {
        ContextMenuObserver().BroadcastBackward(ContextMenuParam{ContextMenuParam::kCloseAll, nullptr});
        Pump([] { return OpenMenus().empty(); });
        EXPECT_TRUE(OpenMenus().empty());
        DestroyWindow(host_);
        g_record = nullptr;
    }
    static bool Pump(const std::function<bool()>& done) { return PumpMessagesUntil(done, 3000); }
    // Serves the queue a moment, for checks that nothing happens.
    static void Settle() {
        PumpMessagesUntil([] { return false; }, 200);
    }

    CMenuWnd* OpenTopMenu(POINT at = POINT{100, 100}) {
        auto* menu = new CMenuWnd(host_, "test_menu");
        menu->Init(nullptr, kSkin, "xml", at);
        std::vector<CMenuWnd*> menus = OpenMenus();
        return menus.empty() ? nullptr : menus.back();
    }
    static CMenuElementUI* Item(CMenuWnd* menu, const char* name) {
        return dynamic_cast<CMenuElementUI*>(menu->GetPaintManager()->FindControl(name));
    }
    CMenuWnd* OpenSubMenu(CMenuWnd* top) {
        UiDriver::Click(Item(top, "parent"));
        return Item(top, "parent")->GetSubMenuWindow();
    }

    HostRecord record_;
    HWND host_ = nullptr;
};

TEST_F(MenuTest, BuiltMenuReportsItselfToTheTopLevelWindow) {
    CMenuWnd* menu = OpenTopMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(record_.inits, std::vector<std::string>{"test_menu"});
    EXPECT_EQ(record_.initRoots[0], menu->GetPaintManager()->GetRoot());
    RECT rc{};
    GetWindowRect(menu->GetHWND(), &rc);
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.top, 100);
    EXPECT_GE(rc.right - rc.left, 160);
    EXPECT_EQ(rc.bottom - rc.top, 3 * 25);  // three items of the default height
}

TEST_F(MenuTest, PressingALeafSendsOneClickAndClosesEveryMenu) {
    CMenuWnd* top = OpenTopMenu();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(OpenSubMenu(top), nullptr);
    ASSERT_EQ(OpenMenus().size(), 2u);
    EXPECT_TRUE(record_.clicks.empty());  // a sub-menu item sends no click
    UiDriver::Click(Item(top, "leaf"));
    EXPECT_EQ(record_.clicks, std::vector<std::string>{"leaf"});
    EXPECT_TRUE(Pump([] { return OpenMenus().empty(); }));
    EXPECT_EQ(record_.clicks.size(), 1u);
}

TEST_F(MenuTest, SubMenuShowsTheItemsChildrenAndTheirClickComesFromThere) {
    CMenuWnd* top = OpenTopMenu();
    CMenuWnd* sub = OpenSubMenu(top);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(record_.inits.size(), 2u);
    EXPECT_EQ(record_.inits[1], "parent");
    CMenuElementUI* subLeaf = Item(sub, "sub_leaf");
    ASSERT_NE(subLeaf, nullptr);
    EXPECT_TRUE(subLeaf->IsVisible());
    RECT topRect{}, subRect{};
    GetWindowRect(top->GetHWND(), &topRect);
    GetWindowRect(sub->GetHWND(), &subRect);
    EXPECT_EQ(subRect.left, topRect.right);  // opens to the right of its menu
    UiDriver::Click(subLeaf);
    EXPECT_EQ(record_.clicks, std::vector<std::string>{"sub_leaf"});
    EXPECT_TRUE(Pump([] { return OpenMenus().empty(); }));
}

TEST_F(MenuTest, EscapeInASubMenuClosesOnlyItAndGivesTheItemsBack) {
    CMenuWnd* top = OpenTopMenu();
    CMenuWnd* sub = OpenSubMenu(top);
    ASSERT_NE(sub, nullptr);
    HWND subWindow = sub->GetHWND();
    SendMessage(subWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(Pump([&] { return !IsWindow(subWindow); }));
    ASSERT_EQ(OpenMenus().size(), 1u);
    CMenuElementUI* parent = Item(top, "parent");
    EXPECT_EQ(parent->GetSubMenuWindow(), nullptr);
    for (CMenuElementUI* item : parent->SubItems()) {
        EXPECT_EQ(item->GetManager(), top->GetPaintManager());
        EXPECT_FALSE(item->IsVisible());
    }
    // It opens again.
    EXPECT_NE(OpenSubMenu(top), nullptr);
}

TEST_F(MenuTest, ClosingAMenuFirstClosesItsSubMenus) {
    CMenuWnd* top = OpenTopMenu();
    CMenuWnd* sub = OpenSubMenu(top);
    ASSERT_NE(sub, nullptr);
    HWND topWindow = top->GetHWND(), subWindow = sub->GetHWND();
    PostMessage(topWindow, WM_CLOSE, 1, 0);
    EXPECT_TRUE(Pump([&] { return !IsWindow(topWindow) && !IsWindow(subWindow); }));
    EXPECT_TRUE(OpenMenus().empty());
}

TEST_F(MenuTest, FocusLeavingForAnotherWindowClosesEveryMenuButNotForAMenu) {
    CMenuWnd* top = OpenTopMenu();
    CMenuWnd* sub = OpenSubMenu(top);
    ASSERT_NE(sub, nullptr);
    SendMessage(top->GetHWND(), WM_KILLFOCUS, reinterpret_cast<WPARAM>(sub->GetHWND()), 0);
    Settle();
    EXPECT_EQ(OpenMenus().size(), 2u);
    SendMessage(sub->GetHWND(), WM_KILLFOCUS, reinterpret_cast<WPARAM>(host_), 0);
    EXPECT_TRUE(Pump([] { return OpenMenus().empty(); }));
    EXPECT_TRUE(record_.clicks.empty());
}

TEST_F(MenuTest, RightClicksAndDisabledLeavesDoNothing) {
    CMenuWnd* top = OpenTopMenu();
    UiDriver::RightClick(Item(top, "leaf"));
    UiDriver::Click(Item(top, "disabled_leaf"));
    Settle();
    EXPECT_TRUE(record_.clicks.empty());
    EXPECT_EQ(OpenMenus().size(), 1u);
}

TEST_F(MenuTest, ActivatingASelectedLeafClosesTheMenusWithoutAClick) {
    CMenuWnd* top = OpenTopMenu();
    CMenuElementUI* leaf = Item(top, "leaf");
    leaf->Select(true, false);
    EXPECT_TRUE(leaf->Activate());
    EXPECT_TRUE(Pump([] { return OpenMenus().empty(); }));
    EXPECT_TRUE(record_.clicks.empty());
}

TEST_F(MenuTest, SubMenusStayOnTheWorkArea) {
    RECT work{};
    GetWorkArea(&work);
    const struct {
        const char* name;
        POINT at;
        bool leftOfParent;
        bool upwards;
    } cases[] = {
        {"right edge", POINT{work.right - 170, 100}, true, false},
        {"bottom edge", POINT{100, work.bottom - 80}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMenuWnd* top = OpenTopMenu(c.at);
        CMenuWnd* sub = OpenSubMenu(top);
        ASSERT_NE(sub, nullptr);
        RECT topRect{}, subRect{};
        GetWindowRect(top->GetHWND(), &topRect);
        GetWindowRect(sub->GetHWND(), &subRect);
        EXPECT_LE(subRect.right, work.right);
        EXPECT_LE(subRect.bottom, work.bottom);
        if (c.leftOfParent) {
            EXPECT_EQ(subRect.right, topRect.left);
            EXPECT_EQ(subRect.top, topRect.bottom);  // below its menu
        }
        if (c.upwards) {
            EXPECT_LT(subRect.top, Item(top, "parent")->GetPos().top + topRect.top);
        }
        ContextMenuObserver().BroadcastBackward(ContextMenuParam{ContextMenuParam::kCloseAll, nullptr});
        ASSERT_TRUE(Pump([] { return OpenMenus().empty(); }));
    }
}

TEST(MenuList, TakesOnlyMenuElements) {
    CMenuUI list;
    auto* label = new CLabelUI;
    EXPECT_FALSE(list.Add(label));
    EXPECT_FALSE(list.AddAt(label, 0));
    EXPECT_EQ(list.GetItemIndex(label), -1);
    EXPECT_FALSE(list.SetItemIndex(label, 0));
    EXPECT_FALSE(list.Remove(label));
    delete label;
    auto* item = new CMenuElementUI;
    auto* sub = new CMenuElementUI;
    item->Add(sub);
    EXPECT_TRUE(list.Add(item));
    EXPECT_EQ(list.GetItemIndex(item), 0);
    EXPECT_FALSE(sub->IsVisible());  // a sub-menu stays hidden in its item
    EXPECT_EQ(list.GetInterface("Menu"), &list);
    EXPECT_NE(item->GetInterface("MenuElement"), nullptr);
}

TEST(MenuBuilder, MakesMenuClassesAndLeavesTheRestToTheKit) {
    CMenuBuilderCallback callback;
    const struct {
        const char* name;
        const char* interface;
    } cases[] = {{"Menu", "Menu"}, {"menuelement", "MenuElement"}, {"Button", nullptr}};
    for (const auto& c : cases) {
        CControlUI* control = callback.CreateControl(c.name);
        if (!c.interface) {
            EXPECT_EQ(control, nullptr);
            continue;
        }
        ASSERT_NE(control, nullptr);
        EXPECT_NE(control->GetInterface(c.interface), nullptr);
        delete control;
    }
}

}  // namespace
}  // namespace vardodebug::menu
