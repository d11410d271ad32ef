// Work tabs on a headless main-window tree: what each kind shows of the data handed to it.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "set_res_text.h"
#include "ui/driver.h"
#include "ui_find.h"
#include "vd/host_ui.h"
#include "vd/le.h"
#include "work_tabs.h"

using namespace DuiLib;
using namespace vd::resource;

namespace {

// A workspace on a headless tree, with helpers to add tabs and read what they show.
struct TabsFixture : ::testing::Test {
    viewtest::HeadlessViews v;
    CResourceBase* ws = nullptr;

    void SetUp() override {
        ASSERT_EQ(v.manager.AddRes(kResWorkspace), 0);
        ws = v.manager.GetRes(0, kResWorkspace);
    }
    template <typename T>
    T* Add(const char* type, const char* name, const char* skin = nullptr) {
        EXPECT_GE(ws->AppendItem(type, name, name, skin), 0) << type;
        return dynamic_cast<T*>(ws->FindItem(name));
    }
    CTabLayoutUI* Pages() {
        return dynamic_cast<CTabLayoutUI*>(FindNamed(ws->GetLayout(), "workspace_tab_page"));
    }
};

std::vector<std::string> RowTexts(CListUI* list, int row) {
    auto* element = dynamic_cast<CListTextElementUI*>(list->GetItemAt(row));
    std::vector<std::string> out;
    if (!element) return out;
    for (int i = 0; i < element->GetTextCount(); ++i) out.emplace_back(element->GetText(i));
    return out;
}

std::vector<std::string> HeaderTexts(CListUI* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->GetHeader()->GetCount(); ++i)
        out.emplace_back(list->GetHeader()->GetItemAt(i)->GetText());
    return out;
}

constexpr int kCellCount = INT32_MIN;  // the column count of a record: the number of cells given

// A ListTabRecord of the runner's size holding the given cells.
std::vector<char> Record(int header, std::vector<std::string> cells, int declared = kCellCount) {
    std::vector<char> r(VD_LIST_TAB_RECORD_SIZE, 0);
    vd_put_le32(r.data(),
                static_cast<uint32_t>(declared != kCellCount ? declared : static_cast<int>(cells.size())));
    vd_put_le32(r.data() + 4, static_cast<uint32_t>(header));
    for (size_t i = 0; i < cells.size(); ++i) strncpy(r.data() + 8 + i * 1024, cells[i].c_str(), 1023);
    return r;
}

TEST(WorkTabFactory, TypeNamesIgnoreCaseAndUnknownNamesMakeNoTab) {
    ViewContext context;
    struct Case {
        const char* type;
        const char* expected;  // dynamic type, or NULL for no tab
    } cases[] = {{nullptr, "text"},      {"", "text"},         {"TEXTTAB", "text"},
                 {"executetab", "exec"}, {"hextab", "hex"},    {"ListTab", "list"},
                 {"restab", "res"},      {"HexTabs", nullptr}, {"Workspace", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "(null)");
        std::unique_ptr<CWorkTabBase> tab = CreateWorkTab(context, c.type);
        if (!c.expected) {
            EXPECT_EQ(tab, nullptr);
            continue;
        }
        ASSERT_NE(tab, nullptr);
        std::string kind = dynamic_cast<CWorkTabList*>(tab.get())         ? "list"
                           : dynamic_cast<CWorkTabHex*>(tab.get())        ? "hex"
                           : dynamic_cast<CWorkTabExecuteBin*>(tab.get()) ? "exec"
                           : dynamic_cast<CResTab*>(tab.get())            ? "res"
                                                                          : "text";
        EXPECT_EQ(kind, c.expected);
        EXPECT_STREQ(tab->GetClass(), "VardoResource");
    }
}

TEST_F(TabsFixture, HexDumpOf40BytesLaysOutTwoRows) {
    auto* hex = Add<CWorkTabHex>("HexTab", "dump");
    ASSERT_TRUE(hex && hex->GetList());
    EXPECT_STREQ(hex->GetList()->GetClass(), "HexList");
    std::vector<uint8_t> data(40);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x30 + i);
    data[1] = 0x41, data[2] = 0x7F, data[3] = 0xC8, data[4] = 0x00, data[5] = 0x20;
    ASSERT_EQ(SetResTextWorker(hex, data.data(), 40, 0), -2);

    CListUI* list = hex->GetList();
    ASSERT_EQ(list->GetCount(), 2);
    std::vector<std::string> first = RowTexts(list, 0), second = RowTexts(list, 1);
    ASSERT_EQ(first.size(), 34u);
    ASSERT_EQ(second.size(), 34u);
    EXPECT_EQ(first[0], "0x00000000");
    EXPECT_EQ(second[0], "0x00000020");
    EXPECT_EQ(first[1], "30");
    EXPECT_EQ(first[2], "41");
    EXPECT_EQ(first[3], "7F");
    EXPECT_EQ(first[4], "C8");
    EXPECT_EQ(first[5], "00");
    EXPECT_EQ(first[32], "4F");
    std::string chars = "0A... " + std::string("6789:;<=>?@ABCDEFGHIJKLMNO");
    EXPECT_EQ(first[33], chars);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(second[static_cast<size_t>(i)].size(), 2u) << i;
    for (int i = 9; i <= 32; ++i) EXPECT_EQ(second[static_cast<size_t>(i)], "") << i;
    EXPECT_EQ(second[33], "PQRSTUVW");
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(hex->GetData().size(), 40u);
    EXPECT_EQ(hex->GetText(), "");
    // Offset, the 32 byte titles 0..31 after it, then the skin's last column.
    std::vector<std::string> header = HeaderTexts(list);
    ASSERT_EQ(header.size(), 34u);
    EXPECT_EQ(header[1], "0");
    EXPECT_EQ(header[32], "31");
}

TEST_F(TabsFixture, HexDumpIsReplacedOrEmptied) {
    auto* hex = Add<CWorkTabHex>("HexTab", "dump");
    ASSERT_TRUE(hex && hex->GetList());
    std::vector<uint8_t> data(100, 0xAB);
    struct Case {
        int length, append, rows;
    } cases[] = {{100, 0, 4}, {64, 1, 2}, {33, 0, 2}, {0, 0, 0}, {32, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(SetResTextWorker(hex, data.data(), c.length, c.append), -2);
        EXPECT_EQ(hex->GetList()->GetCount(), c.rows);
    }
    // Without "Data_Len" the dump stays empty.
    hex->RemoveAllCustomAttribute();
    hex->SetText(reinterpret_cast<const char*>(data.data()));
    EXPECT_EQ(hex->GetList()->GetCount(), 0);
}

TEST_F(TabsFixture, TableTakesTitlesThenRowsAndClearsWithoutAppend) {
    auto* table = Add<CWorkTabList>("ListTab", "results");
    ASSERT_TRUE(table && table->GetList());
    CListUI* list = table->GetList();
    auto put = [&](const std::vector<char>& r, int append) {
        return SetResTextWorker(table, r.data(), static_cast<int>(r.size()), append);
    };
    EXPECT_EQ(put(Record(1, {"Name", "Start", "Size"}), 0), -2);
    EXPECT_EQ(HeaderTexts(list), (std::vector<std::string>{"Name", "Start", "Size"}));
    EXPECT_EQ(list->GetCount(), 0);
    put(Record(0, {"boot", "0x0", "32768"}), 1);
    put(Record(0, {"env", "0x8000", "1024"}), 1);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(RowTexts(list, 1), (std::vector<std::string>{"env", "0x8000", "1024"}));
    // A wider data row adds an untitled column and keeps the titles.
    put(Record(0, {"udisk", "0x9000", "0", "rw"}), 1);
    EXPECT_EQ(HeaderTexts(list), (std::vector<std::string>{"Name", "Start", "Size", ""}));
    EXPECT_EQ(list->GetCount(), 3);
    // Without append rows and titles go first.
    put(Record(0, {"only"}), 0);
    EXPECT_EQ(HeaderTexts(list), (std::vector<std::string>{""}));
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(RowTexts(list, 0), (std::vector<std::string>{"only"}));
    // New titles replace the old ones but the rows stay when appending.
    put(Record(1, {"A", "B"}), 1);
    EXPECT_EQ(HeaderTexts(list), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(list->GetCount(), 1);
}

TEST_F(TabsFixture, TableReadsARecordWithinItsLengthAndAtMost32Columns) {
    auto* table = Add<CWorkTabList>("ListTab", "results");
    ASSERT_TRUE(table && table->GetList());
    CListUI* list = table->GetList();
    // The record claims 5 columns, the length covers 2 of them.
    std::vector<char> r = Record(0, {"a", "b", "c", "d", "e"});
    EXPECT_EQ(SetResTextWorker(table, r.data(), 8 + 2 * 1024, 0), -2);
    EXPECT_EQ(RowTexts(list, 0), (std::vector<std::string>{"a", "b"}));
    // A cell without its NUL ends at 1023 characters.
    std::vector<char> full = Record(0, {""});
    memset(full.data() + 8, 'x', 1024);
    SetResTextWorker(table, full.data(), static_cast<int>(full.size()), 0);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(RowTexts(list, 0)[0], std::string(1023, 'x'));
    // More than 32 columns are cut to 32 (the record has room for no more).
    SetResTextWorker(table, Record(0, {"z"}, 1000).data(), VD_LIST_TAB_RECORD_SIZE, 0);
    EXPECT_EQ(list->GetHeader()->GetCount(), 32);
    // Records that hold no column change nothing beyond the clearing.
    struct Case {
        int declared, length;
    } empty[] = {{0, VD_LIST_TAB_RECORD_SIZE}, {-3, VD_LIST_TAB_RECORD_SIZE}, {2, 7}, {2, 8 + 1023}};
    for (const Case& c : empty) {
        SCOPED_TRACE(c.length);
        SetResTextWorker(table, Record(0, {"x", "y"}, c.declared).data(), c.length, 0);
        EXPECT_EQ(list->GetCount(), 0);
        EXPECT_EQ(list->GetHeader()->GetCount(), 0);
    }
}

TEST_F(TabsFixture, TextTargetsTakeTheirDataWithinTheLength) {
    auto* text = Add<CWorkTabBase>("TextTab", "notes");
    ASSERT_TRUE(text && text->GetTextControl());
    const char* data = "first line";
    EXPECT_EQ(SetResTextWorker(text, data, 5, 0), -2);
    EXPECT_EQ(text->GetText(), "first");
    EXPECT_EQ(SetResTextWorker(text, " and more", 4, 1), -2);
    EXPECT_EQ(text->GetText(), "first and");
    EXPECT_STREQ(text->GetCustomAttribute("Data_Len"), "4");
    EXPECT_STREQ(text->GetCustomAttribute("Data_Append"), "1");
    // A buffer without a NUL is read only up to the length.
    char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_EQ(SetResTextWorker(text, unterminated, 3, 0), -2);
    EXPECT_EQ(text->GetText(), "abc");
    // Other custom attributes of the target go.
    text->AddCustomAttribute("Mine", "1");
    SetResTextWorker(text, "x", 1, 0);
    EXPECT_EQ(text->GetCustomAttribute("Mine"), nullptr);
    // An ordinary control takes text too.
    CControlUI* status = v.pm.FindControl("main_device_status");
    EXPECT_EQ(SetResTextWorker(status, "FEX Online", 10, 0), -2);
    EXPECT_EQ(status->GetText(), "FEX Online");
    struct Bad {
        CControlUI* target;
        const void* data;
        int length;
    } bad[] = {{
                   nullptr,
                   "x",
                   1,
               },
               {status, nullptr, 4},
               {status, "x", -1}};
    for (const Bad& b : bad) EXPECT_EQ(SetResTextWorker(b.target, b.data, b.length, 0), -1);
    EXPECT_EQ(status->GetText(), "FEX Online");
    EXPECT_EQ(SetResTextWorker(status, nullptr, 0, 0), -2);
    EXPECT_EQ(status->GetText(), "");
}

TEST_F(TabsFixture, SettingTextBringsAWorkTabToTheFront) {
    auto* first = Add<CWorkTabBase>("TextTab", "first");
    auto* second = Add<CWorkTabBase>("TextTab", "second");
    ASSERT_TRUE(first && second);
    ASSERT_EQ(Pages()->GetCurSel(), 1);
    SetResTextWorker(first, "hi", 2, 0);
    EXPECT_EQ(Pages()->GetCurSel(), 0);
    auto* strip = dynamic_cast<CContainerUI*>(FindNamed(ws->GetLayout(), "workspace_tab_option"));
    EXPECT_TRUE(dynamic_cast<COptionUI*>(strip->GetItemAt(0))->IsSelected());
    EXPECT_FALSE(dynamic_cast<COptionUI*>(strip->GetItemAt(1))->IsSelected());
    // A click on the second tab's button brings it back.
    v.pm.UpdateLayout();
    UiDriver::Click(strip->GetItemAt(1));
    EXPECT_EQ(Pages()->GetCurSel(), 1);
}

TEST_F(TabsFixture, OutputSearchFindsEachOccurrenceAndWrapsAround) {
    auto* out = Add<CWorkTabExecuteBin>("ExecuteTab", "output");
    ASSERT_TRUE(out && out->GetTextControl());
    auto* edit = dynamic_cast<CRichEditUI*>(out->GetTextControl());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetLimitText(), 100000);
    const char* text = "boot: DRAM OK\nload: 设备 dram test passed\n";
    SetResTextWorker(out, text, static_cast<int>(strlen(text)), 0);
    long start = -1, end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);  // the caret goes to the start

    CControlUI* box = FindNamed(out->GetLayout(), "shell_commond_Edit_command");
    ASSERT_NE(box, nullptr);
    box->SetText("dram");
    // UTF-16 positions: "boot: " is 6 units; the second "dram" follows two CJK characters.
    long expected[][2] = {{6, 10}, {23, 27}, {6, 10}};
    for (auto& e : expected) {
        v.pm.SendNotify(box, DUI_MSGTYPE_RETURN);
        edit->GetSel(start, end);
        EXPECT_EQ(start, e[0]);
        EXPECT_EQ(end, e[1]);
    }
    // A pattern found nowhere leaves the selection alone.
    box->SetText("absent");
    v.pm.SendNotify(box, DUI_MSGTYPE_RETURN);
    edit->GetSel(start, end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 10);
    // New text is searched afresh.
    const char* next = "DRAM";
    SetResTextWorker(out, next, 4, 0);
    box->SetText("Dram");
    v.pm.SendNotify(box, DUI_MSGTYPE_RETURN);
    edit->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
}

TEST_F(TabsFixture, RunLogGrowsAndScrollsToItsEnd) {
    ASSERT_EQ(v.manager.AddRes(kResRunLog), 0);
    CResourceBase* log = v.manager.GetRes(0, kResRunLog);
    v.pm.UpdateLayout();
    std::string line = "step passed\n";
    for (int i = 0; i < 60; ++i) SetResTextWorker(log, line.c_str(), static_cast<int>(line.size()), 1);
    EXPECT_EQ(log->GetText().size(), 60 * line.size());
    auto* view = dynamic_cast<CContainerUI*>(v.pm.FindControl("runlog_view"));
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->GetScrollRange().cy, 0);
    EXPECT_EQ(view->GetScrollPos().cy, view->GetScrollRange().cy);
    SetResTextWorker(log, "fresh", 5, 0);
    EXPECT_EQ(log->GetText(), "fresh");
}

}  // namespace
