// Edits and rich edits: typing, keys and selection, and which changes send "textchanged".
#include <gtest/gtest.h>

#include "ui/driver.h"
#include "ui/kit.h"

using namespace DuiLib;
using UiDriver::CNotifyRecorder;

namespace {

struct EditFixture : ::testing::Test {
    CPaintManagerUI pm;
    CEditUI* edit = nullptr;
    CRichEditUI* rich = nullptr;
    void SetUp() override {
        CDialogBuilder builder;
        pm.AttachDialog(builder.Create(R"(<VerticalLayout><Edit name="e" height="24" maxchar="8"/>
            <RichEdit name="r" height="120"/><Control/></VerticalLayout>)",
                                       nullptr, nullptr, &pm));
        pm.SetClientSize(300, 200);
        pm.UpdateLayout();
        edit = static_cast<CEditUI*>(pm.FindControl("e")->GetInterface("Edit"));
        rich = static_cast<CRichEditUI*>(pm.FindControl("r")->GetInterface("RichEdit"));
    }
};

TEST_F(EditFixture, SetTextFromCodeSendsNothingTypingSendsEachChange) {
    CNotifyRecorder rec(&pm);
    edit->SetText("preset");
    EXPECT_EQ(rec.Count("textchanged"), 0u);
    EXPECT_EQ(edit->GetText(), "preset");
    UiDriver::Click(edit);
    UiDriver::PressKey(&pm, 'A', false, /*ctrl=*/true);  // select all, then type over it
    UiDriver::TypeText(&pm, "ab中");
    EXPECT_EQ(edit->GetText(), "ab中");
    EXPECT_EQ(rec.Count("textchanged"), 3u);
    UiDriver::PressKey(&pm, VK_BACK);
    EXPECT_EQ(edit->GetText(), "ab");
    UiDriver::PressKey(&pm, VK_HOME);
    UiDriver::PressKey(&pm, VK_DELETE);
    EXPECT_EQ(edit->GetText(), "b");
    EXPECT_EQ(rec.Count("textchanged"), 5u);
    UiDriver::PressKey(&pm, VK_RETURN);
    EXPECT_EQ(rec.Lines("return"), (std::vector<std::string>{"return:e"}));
}

TEST_F(EditFixture, LimitsAndModes) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        const char* typed;
        const char* expect;
    } cases[] = {
        {"max chars", [&] {}, "0123456789", "01234567"},
        {"read-only", [&] { edit->SetReadOnly(true); }, "xyz", ""},
        {"numbers only", [&] { edit->SetNumberOnly(true); }, "a1b2", "12"},
        {"control chars ignored", [&] {}, "a\tb\x01", "ab"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        edit->SetReadOnly(false);
        edit->SetNumberOnly(false);
        edit->SetText("");
        c.setup();
        UiDriver::Focus(edit);
        UiDriver::TypeText(&pm, c.typed);
        EXPECT_EQ(edit->GetText(), c.expect);
    }
}

TEST_F(EditFixture, SelectionInUtf16UnitsAndReplace) {
    edit->SetText("a中b");
    edit->SetSel(1, 2);
    long s = 0, e = 0;
    edit->GetSel(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 2);
    CNotifyRecorder rec(&pm);
    edit->SetReplaceSel("XY");
    EXPECT_EQ(edit->GetText(), "aXYb");
    EXPECT_EQ(rec.Count("textchanged"), 1u);
    edit->SetPasswordMode(true);
    EXPECT_EQ(edit->GetText(), "aXYb");  // only the display is masked
}

TEST_F(EditFixture, RichEditSendsTextChangedOnlyWithItsChangeMask) {
    CNotifyRecorder rec(&pm);
    rich->SetText("no mask");
    EXPECT_EQ(rec.Count("textchanged"), 0u);
    rich->SetEventMask(rich->GetEventMask() | ENM_CHANGE);
    rich->SetText("with mask");
    EXPECT_EQ(rec.Count("textchanged"), 1u);
    UiDriver::Click(rich);
    UiDriver::TypeText(&pm, "z");
    EXPECT_EQ(rec.Count("textchanged"), 2u);
}

TEST_F(EditFixture, RichEditKeepsLineEndsAsCarriageReturns) {
    rich->SetText("one\r\ntwo\nthree\rfour");
    EXPECT_EQ(rich->GetText(), "one\rtwo\rthree\rfour");
    EXPECT_EQ(rich->GetTextLength(), 18);
    UiDriver::Focus(rich);
    rich->SetSel(3, 3);
    UiDriver::PressKey(&pm, VK_RETURN);  // a rich edit that wants returns breaks the line
    EXPECT_EQ(rich->GetText(), "one\r\rtwo\rthree\rfour");
}

TEST_F(EditFixture, RichEditLimitSelectionAndScrolling) {
    rich->LimitText(5);
    rich->SetText("abcdefgh");
    EXPECT_EQ(rich->GetText(), "abcde");
    rich->LimitText(100000);
    std::string many;
    for (int i = 0; i < 200; ++i) many += "line " + std::to_string(i) + "\n";
    rich->SetText(many.c_str());
    pm.UpdateLayout();
    EXPECT_GT(rich->GetScrollRange().cy, 0);
    rich->EndDown();
    EXPECT_EQ(rich->GetScrollPos().cy, rich->GetScrollRange().cy);
    // Selecting characters scrolls them into view.
    rich->SetSel(0, 4);
    EXPECT_EQ(rich->GetScrollPos().cy, 0);
    EXPECT_EQ(rich->GetSelText(), "line");
    rich->SetSel(0, -1);
    long s = 0, e = 0;
    rich->GetSel(s, e);
    EXPECT_EQ(e, rich->GetTextLength());
}

TEST_F(EditFixture, RichEditAppendAndReplace) {
    rich->SetText("abc");
    rich->AppendText("def");
    EXPECT_EQ(rich->GetText(), "abcdef");
    rich->SetSel(1, 3);
    rich->ReplaceSel("中");
    EXPECT_EQ(rich->GetText(), "a中def");
    rich->SetReadOnly(true);
    UiDriver::Focus(rich);
    UiDriver::TypeText(&pm, "zz");
    EXPECT_EQ(rich->GetText(), "a中def");
}

}  // namespace
