// Lists and combos: selection with and without the event, clicks on rows, keys, columns,
// packed row texts, and painting only the rows in view.
#include <gtest/gtest.h>

#include "ui/driver.h"
#include "ui/kit.h"
#include "ui/render.h"

using namespace DuiLib;
using UiDriver::CNotifyRecorder;

namespace {

// Runs lists and combos inside a real dialog and checks selection, events, columns and painting.
// SetUp builds a combo with three items and a list with two columns from XML, adds five rows from
// code and lays out, so rows can be clicked at once. Tests change the selection through calls,
// clicks or keys, then compare the current index with what the recorder heard. Tests that need
// other rows empty the list first and add their own.
struct ListFixture : ::testing::Test {
    CPaintManagerUI pm;
    CListUI* list = nullptr;
    CComboUI* combo = nullptr;
    void SetUp() override {
        CDialogBuilder builder;
        pm.AttachDialog(builder.Create(R"(<VerticalLayout>
            <Combo name="combo" height="24">
              <ListLabelElement name="c0" text="zero"/><ListLabelElement name="c1" text="one"/>
              <ListLabelElement name="c2" text="two"/>
            </Combo>
            <List name="list"><ListHeader><ListHeaderItem text="A" width="50"/><ListHeaderItem text="B" width="70"/>
            </ListHeader></List></VerticalLayout>)",
                                       nullptr, nullptr, &pm));
        pm.SetClientSize(300, 220);
        list = static_cast<CListUI*>(pm.FindControl("list")->GetInterface("List"));
        combo = static_cast<CComboUI*>(pm.FindControl("combo")->GetInterface("Combo"));
        // Row i is named "row" plus i, and its two cells hold i and "r" plus i.
        for (int i = 0; i < 5; ++i) {
            auto* row = new CListTextElementUI;
            row->SetName(("row" + std::to_string(i)).c_str());
            list->Add(row);
            row->SetText(0, std::to_string(i).c_str());
            row->SetText(1, ("r" + std::to_string(i)).c_str());
        }
        // The first layout of the dialog; clicks need the positions it gives.
        pm.UpdateLayout();
    }
};

TEST_F(ListFixture, SelectItemRaisesItemSelectOnlyWhenAsked) {
    CNotifyRecorder rec(&pm);
    // The last argument decides about the event; the selection changes either way.
    EXPECT_TRUE(list->SelectItem(2, false, false));
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(rec.Count("itemselect"), 0u);
    EXPECT_TRUE(list->SelectItem(3, false, true));
    ASSERT_EQ(rec.Count("itemselect"), 1u);
    EXPECT_EQ(rec.Entries().back().wParam, 3u);
    // wParam carries the new index and lParam the former one, even though that former selection
    // was made silently.
    EXPECT_EQ(rec.Entries().back().lParam, 2);
    // The same index again changes nothing and says nothing.
    EXPECT_TRUE(list->SelectItem(3, false, true));
    EXPECT_EQ(rec.Count("itemselect"), 1u);
    // An index out of range is refused but still clears the selection, and the row that was
    // selected must learn of it too.
    EXPECT_FALSE(list->SelectItem(99));
    EXPECT_EQ(list->GetCurSel(), -1);
    auto* item = static_cast<IListItemUI*>(list->GetItemAt(3)->GetInterface("ListItem"));
    EXPECT_FALSE(item->IsSelected());
}

TEST_F(ListFixture, ClickingARowSendsItemClickThenItemSelect) {
    CNotifyRecorder rec(&pm);
    UiDriver::Click(list->GetItemAt(1));
    std::vector<std::string> lines;
    // Keeps only the events whose names begin with "item". The click comes from the row itself,
    // the selection from the list.
    for (auto& l : rec.Lines())
        if (l.rfind("item", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"itemclick:row1", "itemselect:list"}));
    // No call sets the focus here, so the click on the row must already have put it where the list
    // hears the keys.
    UiDriver::PressKey(&pm, VK_DOWN);
    EXPECT_EQ(list->GetCurSel(), 2);
    UiDriver::PressKey(&pm, VK_END);
    EXPECT_EQ(list->GetCurSel(), 4);
    UiDriver::DoubleClick(list->GetItemAt(0));
    EXPECT_EQ(rec.Count("itemactivate"), 1u);
}

TEST_F(ListFixture, RemovingRowsKeepsIndexesAndSelectionRight) {
    list->SelectItem(3, false, false);
    list->RemoveAt(1);
    // Row 3 moved up to index 2 when row 1 went, and the selection has to follow the row, not the
    // number.
    EXPECT_EQ(list->GetCurSel(), 2);
    // A row keeps its own index, so the rows behind a removed one must be renumbered.
    EXPECT_EQ(static_cast<IListItemUI*>(list->GetItemAt(2)->GetInterface("ListItem"))->GetIndex(), 2);
    list->RemoveAll();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetCurSel(), -1);
    // Rows that are gone must no longer be found by name either.
    EXPECT_EQ(pm.FindControl("row3"), nullptr);
}

TEST_F(ListFixture, HeaderGivesTheColumnsAndGrows) {
    // The pointer is fetched once and read again after the header grows, so the list has to update
    // this structure in place.
    TListInfoUI* info = list->GetListInfo();
    ASSERT_EQ(info->nColumns, 2);
    EXPECT_EQ(info->rcColumn[0].right - info->rcColumn[0].left, 50);
    EXPECT_EQ(info->rcColumn[1].left, info->rcColumn[0].right);
    auto* extra = new CListHeaderItemUI;
    extra->SetFixedWidth(30);
    // Inserted between the two columns, so the new width of 30 appears at index 1 and the old
    // second column moves to 2.
    list->GetHeader()->AddAt(extra, 1);
    pm.UpdateLayout();
    EXPECT_EQ(info->nColumns, 3);
    EXPECT_EQ(info->rcColumn[1].right - info->rcColumn[1].left, 30);
}

TEST(ListHeader, AHiddenHeaderStillGivesTheColumnsAndTheLayoutSettles) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    pm.AttachDialog(builder.Create(R"(<VerticalLayout><List name="l"><ListHeader visible="false">
        <ListHeaderItem text="A" width="50"/><ListHeaderItem text="B" width="70"/></ListHeader></List>
        </VerticalLayout>)",
                                   nullptr, nullptr, &pm));
    pm.SetClientSize(300, 200);
    pm.UpdateLayout();
    auto* list = static_cast<CListUI*>(pm.FindControl("l")->GetInterface("List"));
    TListInfoUI* info = list->GetListInfo();
    ASSERT_EQ(info->nColumns, 2);
    // The widths must survive although the header itself takes no part on screen; the rows still
    // need them to place their cells.
    EXPECT_EQ(info->rcColumn[0].right - info->rcColumn[0].left, 50);
    EXPECT_EQ(info->rcColumn[1].right - info->rcColumn[1].left, 70);
    EXPECT_FALSE(list->GetHeader()->IsVisible());
    EXPECT_FALSE(list->GetHeader()->GetItemAt(0)->IsVisible());
    // Every message and paint lays out again while anything asks for it: nothing may be left asking.
    EXPECT_FALSE(pm.IsUpdateNeeded());
}

TEST(ListText, CellsSetInAnyOrder) {
    CListTextElementUI row;
    // The row belongs to no list, and cell 2 is set while cells 0 and 1 do not exist yet.
    row.SetText(2, "c");
    row.SetText(0, "a");
    row.SetText(1, "b");
    row.SetText(3, "d");
    EXPECT_STREQ(row.GetText(0), "a");
    EXPECT_STREQ(row.GetText(1), "b");
    EXPECT_STREQ(row.GetText(2), "c");
    EXPECT_STREQ(row.GetText(3), "d");
    // Past the last cell and for a negative index the answer is an empty string, never null.
    EXPECT_STREQ(row.GetText(4), "");
    EXPECT_STREQ(row.GetText(-1), "");
    // A longer text in the middle must not damage the cells stored behind it.
    row.SetText(1, "longer text");
    EXPECT_STREQ(row.GetText(1), "longer text");
    EXPECT_STREQ(row.GetText(2), "c");
}

TEST_F(ListFixture, ComboSelectionTextAndEvents) {
    CNotifyRecorder rec(&pm);
    EXPECT_EQ(combo->GetText(), "");
    combo->SelectItem(1, false, false);
    EXPECT_EQ(combo->GetText(), "one");
    EXPECT_EQ(rec.Count("itemselect"), 0u);
    // With the default arguments the event is sent.
    combo->SelectItem(2);
    EXPECT_EQ(rec.Lines("itemselect"), (std::vector<std::string>{"itemselect:combo"}));
    // Keys skip a hidden item.
    combo->GetItemAt(1)->SetVisible(false);
    UiDriver::Focus(combo);
    // From item 2 with item 1 hidden, Up has to land on 0.
    UiDriver::PressKey(&pm, VK_UP);
    EXPECT_EQ(combo->GetCurSel(), 0);
    combo->RemoveAll();
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(combo->GetText(), "");
}

// A row that counts how often it is drawn.
struct CountingRow : CListTextElementUI {
    // All rows of a list share one borrowed counter, which must be alive whenever a row is
    // painted.
    explicit CountingRow(int* counter) : counter(counter) {}
    void DrawItemText(HDC hDC, const RECT& rc) override {
        ++*counter;
        CListTextElementUI::DrawItemText(hDC, rc);
    }
    int* counter;
};

// Hidden rows take no room; the rows around them are still painted and hit where they show, also
// after scrolling moved them and when a hidden row was never laid out.
TEST_F(ListFixture, HiddenRowsDoNotHideTheirNeighboursFromClicks) {
    list->RemoveAll();
    for (int i = 0; i < 400; ++i) {
        auto* row = new CListLabelElementUI;
        row->SetName(("h" + std::to_string(i)).c_str());
        row->SetFixedHeight(20);
        row->SetText(std::to_string(i).c_str());
        if (i == 2) row->SetVisible(false);  // hidden before it was ever laid out
        list->Add(row);
    }
    pm.UpdateLayout();
    // Scrolled far down first, so that row 305 has a laid out position in this region when it is
    // hidden below.
    list->SetScrollPos(SIZE{0, 20 * 300});
    pm.UpdateLayout();
    list->GetItemAt(305)->SetVisible(false);  // hidden while scrolled: keeps a position down there
    pm.UpdateLayout();
    list->SetScrollPos(SIZE{0, 0});
    // Row 2 is hidden, so two rows scrolled away (0 and 1) put row 3 on top, and 150 put 151
    // there. With 303 gone the top row is 304; with 304 gone it would be 305, but that is hidden
    // too, so 306.
    struct Case {
        int scrollRows;  // rows scrolled away before the click
        int expect;      // the row under the first pixels of the body
    } cases[] = {{0, 0}, {1, 1}, {2, 3}, {150, 151}, {303, 304}, {304, 306}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scrollRows);
        list->SetScrollPos(SIZE{0, 20 * c.scrollRows});
        RECT body = list->GetList()->GetPos();
        // Clears the selection, so a result left over from the case before cannot pass for this
        // one.
        list->SelectItem(-1, false, false);
        // Five pixels down is well inside the first row, which is 20 high. The body's rectangle is
        // used, as the list's own also holds the header.
        UiDriver::ClickAt(&pm, POINT{body.left + 10, body.top + 5});
        EXPECT_EQ(list->GetCurSel(), c.expect);
    }
}

TEST_F(ListFixture, PaintingDrawsOnlyTheRowsInView) {
    list->RemoveAll();
    int drawn = 0;
    for (int i = 0; i < 20000; ++i) {
        auto* row = new CountingRow(&drawn);
        row->SetFixedHeight(20);
        row->SetText(0, "x");
        list->Add(row);
    }
    // UpdateLayout is not called after adding the rows, so Render has to bring them into place
    // itself.
    ASSERT_TRUE(pm.Render());
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 20);  // about 9 rows fit in the list's room
    // Reset, so the count after scrolling stands for the second paint alone.
    drawn = 0;
    // An offset of 10000 rows of 20 pixels each puts row 10000 at the top.
    list->SetScrollPos(SIZE{0, 20 * 10000});
    ASSERT_TRUE(pm.Render());
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 20);
    // A click lands on the row under the pointer after scrolling.
    CNotifyRecorder rec(&pm);
    RECT body = list->GetList()->GetPos();
    UiDriver::ClickAt(&pm, POINT{body.left + 10, body.top + 5});
    EXPECT_EQ(list->GetCurSel(), 10000);
}

// Plain rows and container rows share their selection rules; each kind must keep them.
TEST_F(ListFixture, BothRowKindsSelectRefuseWhenDisabledAndLoseSelectionWhenHidden) {
    list->RemoveAll();
    list->Add(new CListTextElementUI);
    auto* boxRow = new CListContainerElementUI;
    boxRow->SetFixedHeight(20);
    list->Add(boxRow);
    list->Add(new CListTextElementUI);
    pm.UpdateLayout();
    // Index 0 is the plain row and index 1 the container row.
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        CControlUI* row = list->GetItemAt(index);
        auto* item = static_cast<IListItemUI*>(row->GetInterface("ListItem"));
        ASSERT_NE(item, nullptr);
        UiDriver::Click(row);
        EXPECT_EQ(list->GetCurSel(), index);
        EXPECT_TRUE(item->IsSelected());
        EXPECT_TRUE(item->Select(true));  // already selected: nothing to do
        row->SetVisible(false);
        EXPECT_FALSE(item->IsSelected());
        // The selection becomes empty; it must not jump to a neighbouring row.
        EXPECT_EQ(list->GetCurSel(), -1);
        // Shown again before it is disabled, so the refusal below can only come from the disabled
        // state.
        row->SetVisible(true);
        row->SetEnabled(false);
        EXPECT_FALSE(item->Select(true));
        EXPECT_EQ(list->GetCurSel(), -1);
        row->SetEnabled(true);
        // The next row is clicked at its position, which changed while this one was hidden.
        pm.UpdateLayout();
    }
}

}  // namespace
