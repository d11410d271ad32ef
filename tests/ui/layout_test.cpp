// Layout: fixed, stretched, minimum and maximum sizes, padding, inset, child padding, floats,
// tab pages and scrolling.
#include <gtest/gtest.h>

#include "ui/kit.h"

using namespace DuiLib;

namespace {

// Checks the layout arithmetic on exact pixel positions. Laid builds a tree from XML, gives the
// window a client size and lays out once, so a test can read positions right after construction.
// Pos then fetches a control's rectangle by name. A test that changes visibility or the selected
// page lays out again before it reads new positions.
struct Laid {
    CPaintManagerUI pm;
    CControlUI* root = nullptr;
    Laid(const char* xml, int cx, int cy) {
        CDialogBuilder builder;
        root = builder.Create(xml, nullptr, nullptr, &pm);
        pm.AttachDialog(root);
        pm.SetClientSize(cx, cy);
        pm.UpdateLayout();
    }
    // The name must exist in the tree, as the result of the lookup is used unchecked.
    RECT Pos(const char* name) { return pm.FindControl(name)->GetPos(); }
};

// Each edge is checked on its own, so a failure tells which one is off.
void ExpectRect(const RECT& r, int l, int t, int rr, int b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

TEST(Layout, VerticalKeepsFixedHeightsAndSharesTheRest) {
    Laid l(R"(<VerticalLayout name="r" inset="10,5,10,5" childpadding="4">
                <Control name="top" height="20"/>
                <Control name="a"/>
                <Control name="b"/>
                <Control name="narrow" height="10" width="30"/>
              </VerticalLayout>)",
           200, 110);
    // inner 180x100; fixed 20 + 10, gaps 3*4 = 12, leaving 58 for a and b.
    ExpectRect(l.Pos("top"), 10, 5, 190, 25);
    // The 58 are split evenly, 29 each: a starts at 25 + 4 = 29 and ends at 58, b runs from 62 to
    // 91, and narrow follows at 95.
    ExpectRect(l.Pos("a"), 10, 29, 190, 58);
    ExpectRect(l.Pos("b"), 10, 62, 190, 91);
    // Its own width of 30 wins over the inner width of 180, and it stays at the left edge.
    ExpectRect(l.Pos("narrow"), 10, 95, 40, 105);
}

TEST(Layout, HorizontalHonoursPaddingMinimumAndMaximum) {
    Laid l(R"(<HorizontalLayout name="r">
                <Control name="pad" width="50" padding="5,2,5,3"/>
                <Control name="capped" maxwidth="40"/>
                <Control name="rest"/>
              </HorizontalLayout>)",
           300, 50);
    ExpectRect(l.Pos("pad"), 5, 2, 55, 47);
    // 300 - 60 = 240 shared by two: capped takes at most 40.
    EXPECT_EQ(l.Pos("capped").right - l.Pos("capped").left, 40);
    // Padding counts as used room: 5 + 50 + 5 = 60. With its 40 pixels capped then ends at 100,
    // where rest begins.
    EXPECT_EQ(l.Pos("capped").left, 60);
    EXPECT_EQ(l.Pos("rest").left, 100);
}

TEST(Layout, MinimumSizeWinsOverTheShare) {
    Laid l(R"(<VerticalLayout><Control name="a" minheight="80"/><Control name="b"/></VerticalLayout>)", 100,
           100);
    // An even split would give each child 50.
    EXPECT_EQ(l.Pos("a").bottom - l.Pos("a").top, 80);
}

TEST(Layout, HiddenChildrenTakeNoRoomAndComeBackWhenShown) {
    Laid l(
        R"(<HorizontalLayout><Control name="a" width="30"/><Control name="gone" width="30" visible="false"/>
              <Control name="b" width="30"/></HorizontalLayout>)",
        200, 20);
    EXPECT_EQ(l.Pos("b").left, 30);
    l.pm.FindControl("gone")->SetVisible(true);
    // Showing a control does not have to move its neighbours at once; positions are read only
    // after a new layout.
    l.pm.UpdateLayout();
    EXPECT_EQ(l.Pos("b").left, 60);
}

TEST(Layout, FloatUsesPosRelativeToParent) {
    Laid l(
        R"(<VerticalLayout inset="3,3,3,3"><Control name="f" float="true" pos="10,20,60,40"/></VerticalLayout>)",
        200, 100);
    // The inset of 3 does not shift a float: pos is taken as it stands.
    ExpectRect(l.Pos("f"), 10, 20, 60, 40);
}

TEST(Layout, TabLayoutShowsOnePageAtATime) {
    Laid l(R"(<TabLayout name="t"><Control name="p0"/><Control name="p1"/><Control name="p2"/></TabLayout>)",
           100, 50);
    auto* tab = static_cast<CTabLayoutUI*>(l.pm.FindControl("t")->GetInterface("TabLayout"));
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(l.pm.FindControl("p0")->IsVisible());
    EXPECT_FALSE(l.pm.FindControl("p1")->IsVisible());
    EXPECT_TRUE(tab->SelectItem(2));
    l.pm.UpdateLayout();
    EXPECT_FALSE(l.pm.FindControl("p0")->IsVisible());
    ExpectRect(l.Pos("p2"), 0, 0, 100, 50);
    // Index 3 is one past the last page. The call is refused and the selection stays where it was.
    EXPECT_FALSE(tab->SelectItem(3));
    EXPECT_EQ(tab->GetCurSel(), 2);
    tab->Remove(l.pm.FindControl("p2"));
    // The removed page was selected and was the last one, so the selection falls back to the page
    // before it.
    EXPECT_EQ(tab->GetCurSel(), 1);
}

TEST(Layout, VerticalScrollRangeCoversTheContent) {
    Laid l(R"(<VerticalLayout name="v" vscrollbar="true"><Control height="60"/><Control height="60"/>
              <Control name="last" height="60"/></VerticalLayout>)",
           100, 100);
    auto* v = static_cast<CContainerUI*>(l.pm.FindControl("v")->GetInterface("Container"));
    // The content is 3 * 60 = 180 high and the view 100, which leaves 80 to scroll.
    EXPECT_EQ(v->GetScrollRange().cy, 80);
    v->EndDown();
    EXPECT_EQ(v->GetScrollPos().cy, 80);
    // The last child lies at 120 to 180 in the content; scrolled by 80 it shows at 40 to 100,
    // flush with the bottom.
    EXPECT_EQ(l.Pos("last").bottom, 100);
    v->SetScrollPos(SIZE{0, 1000});  // clamped
    EXPECT_EQ(v->GetScrollPos().cy, 80);
    v->HomeUp();
    // Back at offset 0 it lies below the view, which ends at 100.
    EXPECT_EQ(l.Pos("last").top, 120);
}

TEST(Layout, AutoWidthLabelMeasuresItsText) {
    Laid l(R"(<HorizontalLayout><Label name="short" text="ab" autocalcwidth="true"/>
              <Label name="long" text="a much longer text" autocalcwidth="true"/><Control/></HorizontalLayout>)",
           600, 30);
    int shortW = l.Pos("short").right - l.Pos("short").left;
    int longW = l.Pos("long").right - l.Pos("long").left;
    EXPECT_GT(shortW, 0);
    // The long text has 18 characters against 2. A factor of 3 leaves ample room for differing
    // glyph widths.
    EXPECT_GT(longW, shortW * 3);
}

}  // namespace
