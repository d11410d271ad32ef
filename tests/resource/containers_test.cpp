// The resource manager and its containers on a headless main-window tree of their own.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "ui_find.h"
#include "work_tabs.h"

using namespace DuiLib;
using namespace vd::resource;
using viewtest::HeadlessViews;

namespace {

// Each type counts its own positions: the first container of a type gets 0 and the second gets 1,
// whatever was added for the types before it. A refused type answers -1 on both tries, so the
// first refusal changes nothing for the second.
TEST(ResManager, AddResAnswersPositionsPerTypeAndRefusesOtherTypes) {
    HeadlessViews v;
    struct Case {
        int type;
        int first, second;
    } cases[] = {{kResWorkspace, 0, 1}, {kResResource, 0, 1}, {kResProperty, 0, 1}, {kResRunLog, 0, 1},
                 {5, -1, -1},           {0, -1, -1},          {32, -1, -1},         {128, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(v.manager.AddRes(c.type), c.first);
        EXPECT_EQ(v.manager.AddRes(c.type), c.second);
    }
    // Two run logs exist by now, so 1 is the last valid index.
    EXPECT_NE(v.manager.GetRes(1, kResRunLog), nullptr);
    EXPECT_EQ(v.manager.GetRes(2, kResRunLog), nullptr);  // index equal to the list's size
    EXPECT_EQ(v.manager.GetRes(-1, kResRunLog), nullptr);
    EXPECT_EQ(v.manager.GetRes(0, 5), nullptr);
}

// Workspace and resource containers bring a layout of their own, which is placed inside a frame of
// the window. The property and run-log containers instead use a control that the window already
// has as their layout, so there is no parent frame to compare.
TEST(ResManager, ContainersStandInTheirFramesAndAnswerTheLibraryClass) {
    HeadlessViews v;
    ASSERT_EQ(v.manager.AddRes(kResWorkspace), 0);
    ASSERT_EQ(v.manager.AddRes(kResResource), 0);
    ASSERT_EQ(v.manager.AddRes(kResProperty), 0);
    ASSERT_EQ(v.manager.AddRes(kResRunLog), 0);
    struct Case {
        int type;
        const char* frame;
    } cases[] = {{kResWorkspace, "workspaces_frame"}, {kResResource, "resource_frame"}};
    for (const Case& c : cases) {
        CResourceBase* container = v.manager.GetRes(0, c.type);
        ASSERT_NE(container, nullptr);
        EXPECT_STREQ(container->GetClass(), "VardoResource");
        ASSERT_NE(container->GetLayout(), nullptr);
        EXPECT_EQ(container->GetLayout()->GetParent(), v.pm.FindControl(c.frame));
        // Both parts must be found below the container's own layout, because the window holds one
        // strip and one page area per container under the same two names.
        EXPECT_NE(FindNamed(container->GetLayout(), "workspace_tab_option"), nullptr);
        EXPECT_NE(FindNamed(container->GetLayout(), "workspace_tab_page"), nullptr);
    }
    EXPECT_EQ(v.manager.GetRes(0, kResProperty)->GetLayout(), v.pm.FindControl("property_root"));
    EXPECT_EQ(v.manager.GetRes(0, kResRunLog)->GetLayout(), v.pm.FindControl("SimpleLogView"));
    CControlUI* option = v.pm.FindControl("property");
    ASSERT_NE(option, nullptr);  // the pane's button in "property_root_option"
    // The width is worked out from the holder, two units less, so a change to the holder's width
    // in the skin does not break this check.
    EXPECT_EQ(option->GetFixedWidth(), v.pm.FindControl("property_root_option")->GetFixedWidth() - 2);
}

// Covers two failures in turn: a manager without any paint manager, then one whose tree lacks the
// expected frames. Both answer -1, and the NULL from GetRes shows that no half-made container
// stays in the list.
TEST(ResManager, MissingWindowControlsCreateNothing) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    CControlUI* root = builder.Create("<VerticalLayout name='bare'/>", nullptr, nullptr, &pm);
    ASSERT_NE(root, nullptr);
    pm.AttachDialog(root);
    CResManager manager;
    EXPECT_EQ(manager.AddRes(kResRunLog), -1);  // no window at all yet
    manager.Context().SetPaintManager(&pm);
    for (int type : {kResWorkspace, kResResource, kResProperty, kResRunLog}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(manager.AddRes(type), -1);
        EXPECT_EQ(manager.GetRes(0, type), nullptr);
    }
}

// The name means something different for each type. For a workspace it is the container's own
// name, for a resource it is a tab inside "default_resource", for a property it is a row inside
// "default_property", and for the run log it is ignored. The panes themselves are found by these
// default names, which is why the lookups fail until SetName has run.
TEST(ResManager, LookupByTypeAndNameUsesTheDefaultPanes) {
    HeadlessViews v;
    // Nothing is named yet: every default pane is missing.
    for (int type : {kResWorkspace, kResResource, kResProperty, kResRunLog})
        EXPECT_EQ(v.manager.FindByTypeAndName(type, "x"), nullptr) << type;
    ASSERT_EQ(v.manager.AddRes(kResWorkspace), 0);
    v.manager.GetRes(0, kResWorkspace)->SetName("bench");
    ASSERT_EQ(v.manager.AddRes(kResResource), 0);
    v.manager.GetRes(0, kResResource)->SetName("default_resource");
    ASSERT_EQ(v.manager.AddRes(kResProperty), 0);
    v.manager.GetRes(0, kResProperty)->SetName("default_property");
    ASSERT_EQ(v.manager.AddRes(kResRunLog), 0);
    v.manager.GetRes(0, kResRunLog)->SetName("default_logview");
    ASSERT_EQ(v.manager.GetRes(0, kResResource)->AppendItem("HexTab", "ToolPage", "Tool", nullptr), 0);
    ASSERT_EQ(v.manager.GetRes(0, kResProperty)->AppendItem("speed", "Speed", "100", nullptr), 0);

    CControlUI* page = v.manager.FindByTypeAndName(kResResource, "TOOLPAGE");
    EXPECT_EQ(v.manager.FindByTypeAndName(kResWorkspace, "BENCH"), v.manager.GetRes(0, kResWorkspace));
    // Without a name, or with an empty one, the property pane itself is answered; a workspace
    // lookup without a name finds nothing.
    EXPECT_EQ(v.manager.FindByTypeAndName(kResProperty, nullptr), v.manager.GetRes(0, kResProperty));
    EXPECT_EQ(v.manager.FindByTypeAndName(kResProperty, ""), v.manager.GetRes(0, kResProperty));
    EXPECT_EQ(v.manager.FindByTypeAndName(kResRunLog, "whatever"), v.manager.GetRes(0, kResRunLog));
    EXPECT_EQ(v.manager.FindByTypeAndName(kResResource, "other"), nullptr);
    EXPECT_EQ(v.manager.FindByTypeAndName(kResWorkspace, nullptr), nullptr);
    ASSERT_NE(page, nullptr);
    // A property lookup answers the control that shows the value, so its text is the third
    // argument of AppendItem, "100", and not the label "Speed".
    CControlUI* value = v.manager.FindByTypeAndName(kResProperty, "speed");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->GetText().c_str(), "100");
}

// The resource pane does not look at the type text: "HexTab" and "NoSuchType" both become a
// CResTab. A workspace, by contrast, refuses a type it does not know.
TEST(ResManager, ResourcePaneMakesResourceTabsWhateverTheType) {
    HeadlessViews v;
    ASSERT_EQ(v.manager.AddRes(kResResource), 0);
    CResourceBase* pane = v.manager.GetRes(0, kResResource);
    EXPECT_EQ(pane->AppendItem("HexTab", "first", "First", nullptr), 0);
    EXPECT_EQ(pane->AppendItem("NoSuchType", "second", "Second", nullptr), 1);
    for (const char* name : {"first", "SECOND"}) {
        CControlUI* tab = pane->FindItem(name);
        ASSERT_NE(tab, nullptr) << name;
        EXPECT_NE(dynamic_cast<CResTab*>(tab), nullptr) << name;
        EXPECT_NE(FindNamed(static_cast<CResourceBase*>(tab)->GetLayout(), "def_text_edit"), nullptr);
    }
    auto* chooser = dynamic_cast<CComboUI*>(FindNamed(pane->GetLayout(), "workspace_tab_option"));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetCount(), 2);
    EXPECT_EQ(chooser->GetCurSel(), 1);  // the last entry is selected as it is added
    // The page cannot be built from a skin that does not exist, and the failure must leave no
    // entry behind: the chooser still counts 2 and the name is not found.
    EXPECT_EQ(pane->AppendItem("ResTab", "broken", "Broken", "no_such_skin.xml"), -1);
    EXPECT_EQ(pane->FindItem("broken"), nullptr);
    EXPECT_EQ(chooser->GetCount(), 2);
}

// Type names and tab names are both matched without regard to case, as "hextab" and "DUMP" show.
// An unknown type and a missing skin both answer -1.
TEST(ResManager, WorkspaceTabsAreFoundInAnyCaseAndUnknownTypesMakeNothing) {
    HeadlessViews v;
    ASSERT_EQ(v.manager.AddRes(kResWorkspace), 0);
    CResourceBase* ws = v.manager.GetRes(0, kResWorkspace);
    EXPECT_EQ(ws->AppendItem("TextTab", "Notes", "Notes", nullptr), 0);
    EXPECT_EQ(ws->AppendItem("hextab", "Dump", "Dump", nullptr), 1);
    EXPECT_EQ(ws->AppendItem("Spreadsheet", "Nope", "Nope", nullptr), -1);
    EXPECT_EQ(ws->AppendItem("TextTab", "Broken", "Broken", "no_such_skin.xml"), -1);
    EXPECT_NE(ws->FindItem("notes"), nullptr);
    EXPECT_NE(ws->FindItem("DUMP"), nullptr);
    EXPECT_EQ(ws->FindItem("Nope"), nullptr);
    EXPECT_EQ(ws->FindItem("Broken"), nullptr);
    auto* strip = dynamic_cast<CContainerUI*>(FindNamed(ws->GetLayout(), "workspace_tab_option"));
    auto* pages = dynamic_cast<CTabLayoutUI*>(FindNamed(ws->GetLayout(), "workspace_tab_page"));
    ASSERT_TRUE(strip && pages);
    // The strip of buttons and the pages must stay in step, because a button and its page share a
    // position. Two of the four calls failed, so both count 2.
    EXPECT_EQ(strip->GetCount(), 2);
    EXPECT_EQ(pages->GetCount(), 2);
    EXPECT_EQ(pages->GetCurSel(), 1);  // the new tab comes to the front
    // Position 1 is the "Dump" tab, the last one that was made. Its shown name has four letters,
    // which gives the width of 40 below.
    auto* option = dynamic_cast<COptionUI*>(strip->GetItemAt(1));
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->IsSelected());
    // Options of one group exclude each other, so selecting the new tab's button releases the one
    // before it.
    EXPECT_STREQ(option->GetGroup(), "default_res_group");
    EXPECT_EQ(option->GetMaxWidth(), 40);  // 10 x the shown name's length
}

// The index answered is a running number and not the row's place in the layout. Rows "a" and "b"
// take 0 and 1; after RemoveAll the next row gets 2 although it is the only one shown. Callers
// must therefore not use the index to address a child of the layout.
TEST(ResManager, PropertyIndexesKeepCountingAfterTheLayoutIsCleared) {
    HeadlessViews v;
    ASSERT_EQ(v.manager.AddRes(kResProperty), 0);
    CResourceBase* pane = v.manager.GetRes(0, kResProperty);
    EXPECT_EQ(pane->AppendItem("a", "A", "1", nullptr), 0);
    // An empty skin name works like NULL and gives the default row.
    EXPECT_EQ(pane->AppendItem("b", "B", "2", ""), 1);
    pane->GetLayout()->RemoveAll();
    EXPECT_EQ(pane->AppendItem(nullptr, nullptr, nullptr, nullptr), 2);  // NULL texts make an empty row
    EXPECT_EQ(pane->GetLayout()->GetCount(), 1);
    EXPECT_EQ(pane->AppendItem("c", "C", "3", "no_such_item.xml"), -1);
    EXPECT_EQ(pane->GetLayout()->GetCount(), 1);
    // Clearing the layout from outside also takes the rows out of the name lookup.
    EXPECT_EQ(pane->FindItem("a"), nullptr);
}

// The search starts from the type's default pane when no parent is given, and from the parent
// otherwise; the calls with a parent pass type 0. A tab that is found answers its page layout,
// while a plain control such as the button answers itself.
TEST(ResManager, GetLayoutByNameAnswersPagesOfTabsAndPlainControlsThemselves) {
    HeadlessViews v;
    ASSERT_EQ(v.manager.AddRes(kResResource), 0);
    v.manager.GetRes(0, kResResource)->SetName("default_resource");
    ASSERT_EQ(v.manager.GetRes(0, kResResource)->AppendItem(nullptr, "Tool", "Tool", "res_page.xml"), -1)
        << "the fixture page lives outside the skin folder";
    std::string page = viewtest::FixturePath("res_page.xml");
    // With the full path the same page loads, and it gets position 0, so the failed try before it
    // used up no position.
    ASSERT_EQ(v.manager.GetRes(0, kResResource)->AppendItem(nullptr, "Tool", "Tool", page.c_str()), 0);
    auto* tab = static_cast<CResourceBase*>(v.manager.FindByTypeAndName(kResResource, "Tool"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(v.manager.GetLayoutByName(kResResource, nullptr, "tool"), tab->GetLayout());
    CControlUI* button = v.manager.GetLayoutByName(0, tab->GetLayout(), "res_page_button");
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->GetClass(), "Button");
    EXPECT_EQ(v.manager.GetLayoutByName(0, tab->GetLayout(), "absent"), nullptr);
    // A library object as the container asks its FindItem.
    EXPECT_EQ(v.manager.GetLayoutByName(0, v.manager.GetRes(0, kResResource), "TOOL"), tab->GetLayout());
}

}  // namespace
