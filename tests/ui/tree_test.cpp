// Building trees from skins: every kit class, lookups by name, attributes, defaults and fonts,
// the callback for unknown classes, and what a broken skin gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ui/driver.h"
#include "ui/kit.h"

using namespace DuiLib;

namespace {

// Turns skin XML into control trees and checks what the paint manager and the tree then report
// about them. Tests that need a live tree go through Built, which runs a CDialogBuilder, keeps the
// root and attaches it to a manager. The skin below feeds the first four tests, so its names,
// sizes and child counts reappear there as expected values. Broken skins and skin files go
// straight to the builder, because there the null result or the second build is the point. One
// test needs no builder and applies an attribute list to a label directly.
const char* kEveryClass = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="640,480" sizebox="4,4,6,6" caption="0,0,0,30" mininfo="400,300">
  <Font id="0" name="微软雅黑" size="13" bold="false" default="true"/>
  <Font id="1" name="Sans" size="16" bold="true"/>
  <Default name="Button" value="height=&quot;28&quot; textcolor=&quot;#FF112233&quot;"/>
  <VerticalLayout name="root" bkcolor="#FFF0F0F0">
    <HorizontalLayout name="bar" height="30">
      <Label name="lbl" text="标签" width="60"/>
      <Text name="txt" text="some text"/>
      <Button name="btn" text="Go"/>
      <Option name="opt_a" group="g" text="A" selected="true"/>
      <Option name="opt_b" group="g" text="B"/>
      <CheckBox name="chk" text="check"/>
    </HorizontalLayout>
    <Edit name="edit" text="hello" height="24"/>
    <RichEdit name="rich" height="60"/>
    <Combo name="combo" height="24">
      <ListLabelElement name="combo_a" text="first"/>
      <ListLabelElement name="combo_b" text="second"/>
    </Combo>
    <List name="list">
      <ListHeader name="hdr">
        <ListHeaderItem name="col0" text="Offset" width="80"/>
      </ListHeader>
      <ListTextElement name="row0"/>
      <ListContainerElement name="row1"><Label name="inrow" text="in row"/></ListContainerElement>
    </List>
    <TabLayout name="pages">
      <Container name="page0"/>
      <Control name="page1"/>
    </TabLayout>
    <Label name="hidden_one" visible="false" text="not shown"/>
  </VerticalLayout>
</Window>)";

// A skin built and attached in one step. A failed build leaves root null and attaches nothing, so
// a test given a doubtful skin checks root before using it. The struct never deletes root; tests
// reach the controls through pm or from root.
struct Built {
    CPaintManagerUI pm;
    CControlUI* root = nullptr;
    explicit Built(const char* xml, IDialogBuilderCallback* cb = nullptr) {
        CDialogBuilder builder;
        // The manager goes into the build as well, because window attributes, fonts and defaults
        // belong to no control and are read back from pm later.
        root = builder.Create(xml, nullptr, cb, &pm);
        if (root) pm.AttachDialog(root);
    }
};

// Looks each name up in two ways, through the manager's registry and by searching the tree under
// root, and wants the same object from both.
TEST(SkinBuild, EveryKitClassIsBuiltAndFoundByName) {
    Built b(kEveryClass);
    ASSERT_NE(b.root, nullptr);
    struct Case {
        const char* name;
        const char* cls;
    } cases[] = {
        {"root", "VerticalLayout"},
        {"bar", "HorizontalLayout"},
        {"lbl", "Label"},
        {"txt", "Text"},
        {"btn", "Button"},
        {"opt_a", "Option"},
        {"chk", "CheckBox"},
        {"edit", "Edit"},
        {"rich", "RichEdit"},
        {"combo", "Combo"},
        {"combo_a", "ListLabelElement"},
        {"list", "List"},
        {"hdr", "ListHeader"},
        {"col0", "ListHeaderItem"},
        {"row0", "ListTextElement"},
        {"row1", "ListContainerElement"},
        {"inrow", "Label"},
        {"pages", "TabLayout"},
        {"page0", "Container"},
        {"page1", "Control"},
        {"hidden_one", "Label"},
    };
    for (const Case& c : cases) {
        // Puts the control's name into the failure text, since all the cases share the same
        // checks.
        SCOPED_TRACE(c.name);
        CControlUI* viaRegistry = b.pm.FindControl(c.name);
        // ASSERT rather than EXPECT: the lines below dereference the pointer, so a missing name
        // has to end the test here.
        ASSERT_NE(viaRegistry, nullptr);
        EXPECT_STREQ(viaRegistry->GetClass(), c.cls);
        EXPECT_EQ(b.pm.FindSubControlByName(b.root, c.name), viaRegistry);
        // GetInterface has to answer to the same string that GetClass returns. The other tests
        // rely on this when they ask for "Option" or "List" before a downcast.
        EXPECT_NE(viaRegistry->GetInterface(c.cls), nullptr);
    }
}

TEST(SkinBuild, SubtreeSearchFindsHiddenControlsAndIgnoresCase) {
    Built b(kEveryClass);
    // The root is a VerticalLayout and still answers to "Container", so a control can be asked for
    // by a base class as well as by its own.
    auto* root = static_cast<CContainerUI*>(b.root->GetInterface("Container"));
    ASSERT_NE(root, nullptr);
    // The skin spells this name in lower case, so a hit proves that the comparison ignores case.
    // Being invisible must not keep a control out of the search.
    CControlUI* hidden = root->FindSubControl("HIDDEN_ONE");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_EQ(root->FindSubControl("no_such_control"), nullptr);
    EXPECT_EQ(root->FindSubControl(""), nullptr);
    // A control inside a page that is not shown is found too.
    EXPECT_NE(b.pm.FindSubControlByName(nullptr, "page1"), nullptr);
}

// Reads back from the manager what the Window, Font and Default elements set. None of these
// elements becomes a control in the tree.
TEST(SkinBuild, WindowAttributesFontsAndDefaultsReachTheManager) {
    Built b(kEveryClass);
    EXPECT_EQ(b.pm.GetInitSize().cx, 640);
    EXPECT_EQ(b.pm.GetInitSize().cy, 480);
    // A rectangle is written left, top, right, bottom, so "4,4,6,6" gives 6 for the bottom; the
    // caption "0,0,0,30" gives 30 in the same way.
    EXPECT_EQ(b.pm.GetSizeBox().bottom, 6);
    EXPECT_EQ(b.pm.GetCaptionRect().bottom, 30);
    EXPECT_EQ(b.pm.GetMinInfo().cx, 400);
    EXPECT_EQ(b.pm.GetDefaultFontInfo()->iSize, 13);
    // Fonts are looked up by the id in the skin: 1 is the bold one, while the default asked for
    // above is font 0 with size 13.
    EXPECT_TRUE(b.pm.GetFontInfo(1)->bBold);
    // The button has neither a height nor a text colour of its own. The Default value, once XML
    // has turned each &quot; into a quote, is an attribute list with height 28 and a text colour,
    // and both must show up here.
    auto* btn = static_cast<CButtonUI*>(b.pm.FindControl("btn"));
    EXPECT_EQ(btn->GetFixedHeight(), 28);  // from <Default name="Button">
    EXPECT_EQ(btn->GetTextColor(), 0xFF112233u);
    // Going through GetInterface makes the downcast depend on the control's real class, not just
    // on its name in the skin.
    auto* opt = static_cast<COptionUI*>(b.pm.FindControl("opt_a")->GetInterface("Option"));
    EXPECT_TRUE(opt->IsSelected());
    EXPECT_STREQ(opt->GetGroup(), "g");
}

// Children of a List or Combo element do not all land in one place, so the counts show where each
// of them went.
TEST(SkinBuild, ListRoutesHeaderItemsAndElements) {
    Built b(kEveryClass);
    auto* list = static_cast<CListUI*>(b.pm.FindControl("list")->GetInterface("List"));
    EXPECT_EQ(list->GetHeader(), b.pm.FindControl("hdr"));
    EXPECT_EQ(list->GetHeader()->GetCount(), 1);
    // The header is kept apart from the rows: the skin has three children under the list, but only
    // row0 and row1 are counted.
    EXPECT_EQ(list->GetCount(), 2);
    auto* combo = static_cast<CComboUI*>(b.pm.FindControl("combo")->GetInterface("Combo"));
    EXPECT_EQ(combo->GetCount(), 2);
    // -1 means that nothing is selected; adding two items must not choose one of them.
    EXPECT_EQ(combo->GetCurSel(), -1);
}

// Notes each class name the builder asks for, in order, and can build only HexList. Null means
// that the class is unknown here as well.
class CountingCallback : public IDialogBuilderCallback {
  public:
    CControlUI* CreateControl(LPCTSTR pstrClass) override {
        asked.push_back(pstrClass);
        // The new list is handed to the builder and no pointer is kept. It is later found as
        // "hex", so attributes from the skin are applied to controls made here too.
        if (strcmp(pstrClass, "HexList") == 0) return new CListUI;
        return nullptr;
    }
    std::vector<std::string> asked;
};

// Fancy gets null from the callback, so it is left out together with its child kid, although Label
// is a kit class. Its sibling b, which comes later in the skin, must still be built.
TEST(SkinBuild, CallbackBuildsUnknownClassesAndOthersAreLeftOut) {
    // Declared before the Built that receives its address, so it outlives it.
    CountingCallback cb;
    Built b(R"(<VerticalLayout name="r"><HexList name="hex"/><Fancy name="odd"><Label name="kid"/></Fancy>
               <Button name="b"/></VerticalLayout>)",
            &cb);
    ASSERT_NE(b.root, nullptr);
    EXPECT_NE(b.pm.FindControl("hex"), nullptr);
    EXPECT_EQ(b.pm.FindControl("odd"), nullptr);
    EXPECT_EQ(b.pm.FindControl("kid"), nullptr);
    EXPECT_NE(b.pm.FindControl("b"), nullptr);
    // Kit classes never reach the callback.
    EXPECT_EQ(cb.asked, (std::vector<std::string>{"HexList", "Fancy"}));
}

// The first case is a file name and the others are XML text, passed through the same parameter.
// The last two are well formed but yield no control, which counts as a failure too.
TEST(SkinBuild, BrokenSkinsGiveNullAndAReason) {
    struct Case {
        const char* what;
        const char* xml;
    } cases[] = {
        {"missing file", "no_such_skin_file.xml"},
        {"bad xml", "<VerticalLayout><Label></VerticalLayout>"},
        {"empty window", "<Window size=\"10,10\"/>"},
        {"only unknown classes", "<Nothing/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager and builder for each case, so that a message left by one case cannot pass
        // for the next one's.
        CPaintManagerUI pm;
        CDialogBuilder builder;
        EXPECT_EQ(builder.Create(c.xml, nullptr, nullptr, &pm), nullptr);
        EXPECT_FALSE(builder.GetLastErrorMessage().empty());
    }
}

TEST(SkinBuild, SkinFilesResolveAgainstTheResourcePathAndRebuild) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that overlap in time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("vdui_skin_" + std::to_string(getpid()));
    fs::create_directories(dir / "skin");
    std::ofstream(dir / "skin" / "item.xml") << "<ListHeaderItem name=\"hi\" text=\"x\" width=\"40\"/>";
    CPaintManagerUI::SetInstancePath(dir.string().c_str());
    // The folder is relative and gets joined to the instance path; the result has forward slashes
    // and one at the end.
    CPaintManagerUI::SetResourcePath("skin\\");  // a Windows-style folder name works too
    EXPECT_EQ(CPaintManagerUI::GetResourcePath(), (dir / "skin").string() + "/");
    CDialogBuilder builder;
    // No manager takes these trees, so the test owns them and the smart pointers delete them.
    std::unique_ptr<CControlUI> first(builder.Create("item.xml"));
    ASSERT_NE(first, nullptr);
    std::unique_ptr<CControlUI> second(builder.Create());  // the kept skin, built again
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(second->GetFixedWidth(), 40);
    // Both paths are static and outlive this test, so they are changed before the folder they name
    // is deleted.
    CPaintManagerUI::SetResourcePath("");
    CPaintManagerUI::SetInstancePath("");
    fs::remove_all(dir);
}

// Two labels share one name. The registry gives the first in document order, recognised by its
// text "1".
TEST(Registry, FirstControlOfANameKeepsItAndRemovedControlsLeave) {
    Built b(
        R"(<VerticalLayout name="r"><Label name="same" text="1"/><Label name="same" text="2"/></VerticalLayout>)");
    CControlUI* first = b.pm.FindControl("same");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetText(), "1");
    // Renaming keeps the registration under the name it was registered with.
    first->SetName("renamed");
    EXPECT_EQ(b.pm.FindControl("same"), first);
    auto* root = static_cast<CContainerUI*>(b.root);
    root->Remove(first);
    // The entry sits under the old name, so removal has to clear that one even though the control
    // is now called "renamed". The second label is still in the tree as "same" and does not move
    // up into the free place.
    EXPECT_EQ(b.pm.FindControl("same"), nullptr);  // no dangling entry after removal
    EXPECT_EQ(b.pm.FindControl("renamed"), nullptr);
    // A control added later under a free name registers it.
    auto* late = new CLabelUI;
    // The name is set before Add. As the rename above shows, a later SetName does not change what
    // a control is registered under.
    late->SetName("late");
    root->Add(late);
    EXPECT_EQ(b.pm.FindControl("late"), late);
}

TEST(Attributes, CustomAttributesAndUnknownSkinAttributes) {
    // mything is not an attribute the label knows, so its value is kept as a custom attribute, as
    // text.
    Built b(R"(<Label name="l" mything="42"/>)");
    CControlUI* l = b.pm.FindControl("l");
    EXPECT_STREQ(l->GetCustomAttribute("mything"), "42");
    l->AddCustomAttribute("Data_Len", "40");
    l->AddCustomAttribute("Data_Len", "41");  // replaces
    EXPECT_STREQ(l->GetCustomAttribute("Data_Len"), "41");
    EXPECT_EQ(l->GetCustomAttribute("absent"), nullptr);
    EXPECT_TRUE(l->RemoveCustomAttribute("mything"));
    // The result tells whether there was something to remove, so the second call with the same
    // name answers false.
    EXPECT_FALSE(l->RemoveCustomAttribute("mything"));
    // Data_Len is still present at this point, so there is something left for this call to clear.
    l->RemoveAllCustomAttribute();
    EXPECT_EQ(l->GetCustomAttributeCount(), 0u);
}

TEST(Attributes, ApplyAttributeListParsesQuotedValues) {
    // No manager and no tree: attributes can be applied to a label that stands alone on the stack.
    CLabelUI l;
    // Either kind of quote can enclose a value, and the other kind inside it is plain text. That
    // is how the double quotes around the word survive in the text.
    l.ApplyAttributeList(R"(name="n" text='with "quotes"' width="12" tooltip="tip")");
    EXPECT_EQ(l.GetName(), "n");
    EXPECT_EQ(l.GetText(), "with \"quotes\"");
    EXPECT_EQ(l.GetFixedWidth(), 12);
    EXPECT_EQ(l.GetToolTip(), "tip");
    l.SetTag(0x1234);
    EXPECT_EQ(l.GetTag(), 0x1234u);
}

TEST(Dump, TreeDumpShowsClassesNamesTextsAndState) {
    Built b(R"(<VerticalLayout name="r"><Button name="b" text="Go" enabled="false"/>
               <Label name="h" visible="false"/></VerticalLayout>)");
    // A client size and a layout pass are enough to give the root its rectangle (0,0,100,60); no
    // window is created.
    b.pm.SetClientSize(100, 60);
    b.pm.UpdateLayout();
    std::string dump = UiDriver::DumpTree(b.root, true);
    EXPECT_NE(dump.find("VerticalLayout name=\"r\" pos=(0,0,100,60)"), std::string::npos) << dump;
    // The two leading spaces are part of the check: a child is indented below its parent. The dump
    // is printed whenever a check fails.
    EXPECT_NE(dump.find("  Button name=\"b\" text=\"Go\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("disabled"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Label name=\"h\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("hidden"), std::string::npos) << dump;
}

}  // namespace
