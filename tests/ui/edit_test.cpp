// Edits and rich edits: typing, keys and selection, and which changes send "textchanged".
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/driver.h"
#include "ui/kit.h"

using namespace DuiLib;
using UiDriver::CNotifyRecorder;

namespace {

// Builds a small layout from XML, drives its edit and rich edit with calls from code and with
// simulated keys and clicks, and checks text, selection, scrolling and notifications. Text is
// compared as byte strings while selections and lengths count UTF-16 units, so some tests convert
// between the two. The later rich edit tests change a control step by step and compare it with one
// in a second window that got the final text at once, by positions, scroll heights and pixels.
struct EditFixture : ::testing::Test {
    CPaintManagerUI pm;
    CEditUI* edit = nullptr;
    CRichEditUI* rich = nullptr;
    void SetUp() override {
        CDialogBuilder builder;
        // The maxchar of 8 is what cuts "0123456789" to "01234567" in LimitsAndModes.
        pm.AttachDialog(builder.Create(R"(<VerticalLayout><Edit name="e" height="24" maxchar="8"/>
            <RichEdit name="r" height="120"/><Control/></VerticalLayout>)",
                                       nullptr, nullptr, &pm));
        pm.SetClientSize(300, 200);
        // Positions come from this pass, and the simulated clicks depend on them.
        pm.UpdateLayout();
        // The interface name must agree with the cast, since static_cast checks nothing at run
        // time.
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
    // One notification per typed character: the "a" that replaces the selected "preset" counts
    // once, and so does the three-byte "中".
    EXPECT_EQ(rec.Count("textchanged"), 3u);
    UiDriver::PressKey(&pm, VK_BACK);
    EXPECT_EQ(edit->GetText(), "ab");
    UiDriver::PressKey(&pm, VK_HOME);
    UiDriver::PressKey(&pm, VK_DELETE);
    EXPECT_EQ(edit->GetText(), "b");
    // Backspace and Delete add one each to the earlier three; Home changes no text and adds none.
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
        // The rows share one edit, so modes and text left by the row before are cleared before
        // setup runs.
        edit->SetReadOnly(false);
        edit->SetNumberOnly(false);
        edit->SetText("");
        c.setup();
        // TypeText is given only the window, so the focus decides which control gets the
        // characters.
        UiDriver::Focus(edit);
        UiDriver::TypeText(&pm, c.typed);
        EXPECT_EQ(edit->GetText(), c.expect);
    }
}

TEST_F(EditFixture, SelectionInUtf16UnitsAndReplace) {
    edit->SetText("a中b");
    // "中" is one UTF-16 unit but three UTF-8 bytes, so the range is 1 to 2 and not 1 to 4.
    edit->SetSel(1, 2);
    long s = 0, e = 0;
    edit->GetSel(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 2);
    CNotifyRecorder rec(&pm);
    edit->SetReplaceSel("XY");
    EXPECT_EQ(edit->GetText(), "aXYb");
    // Unlike SetText on this control, replacing the selection from code does notify.
    EXPECT_EQ(rec.Count("textchanged"), 1u);
    edit->SetPasswordMode(true);
    EXPECT_EQ(edit->GetText(), "aXYb");  // only the display is masked
}

TEST_F(EditFixture, RichEditSendsTextChangedOnlyWithItsChangeMask) {
    CNotifyRecorder rec(&pm);
    rich->SetText("no mask");
    EXPECT_EQ(rec.Count("textchanged"), 0u);
    // The flag is added to the current mask so that the other event bits survive.
    rich->SetEventMask(rich->GetEventMask() | ENM_CHANGE);
    rich->SetText("with mask");
    // With the mask set even SetText notifies, which the plain edit does not do.
    EXPECT_EQ(rec.Count("textchanged"), 1u);
    UiDriver::Click(rich);
    UiDriver::TypeText(&pm, "z");
    EXPECT_EQ(rec.Count("textchanged"), 2u);
}

TEST_F(EditFixture, RichEditKeepsLineEndsAsCarriageReturns) {
    rich->SetText("one\r\ntwo\nthree\rfour");
    EXPECT_EQ(rich->GetText(), "one\rtwo\rthree\rfour");
    // Each CRLF, LF or CR became one CR, so the length is 3 + 1 + 3 + 1 + 5 + 1 + 4 = 18.
    EXPECT_EQ(rich->GetTextLength(), 18);
    UiDriver::Focus(rich);
    // Position 3 lies just before the first break, so Return puts a second CR beside it.
    rich->SetSel(3, 3);
    UiDriver::PressKey(&pm, VK_RETURN);  // a rich edit that wants returns breaks the line
    EXPECT_EQ(rich->GetText(), "one\r\rtwo\rthree\rfour");
}

TEST_F(EditFixture, RichEditLimitSelectionAndScrolling) {
    rich->LimitText(5);
    rich->SetText("abcdefgh");
    EXPECT_EQ(rich->GetText(), "abcde");
    // The limit of 5 would still apply to the next SetText and cut the long text.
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
    // An end of -1 means the end of the text.
    rich->SetSel(0, -1);
    long s = 0, e = 0;
    rich->GetSel(s, e);
    EXPECT_EQ(e, rich->GetTextLength());
}

TEST_F(EditFixture, RichEditAppendAndReplace) {
    rich->SetText("abc");
    rich->AppendText("def");
    EXPECT_EQ(rich->GetText(), "abcdef");
    // Units 1 to 3 cover "bc".
    rich->SetSel(1, 3);
    rich->ReplaceSel("中");
    EXPECT_EQ(rich->GetText(), "a中def");
    rich->SetReadOnly(true);
    UiDriver::Focus(rich);
    UiDriver::TypeText(&pm, "zz");
    EXPECT_EQ(rich->GetText(), "a中def");
}

// A window holding one rich edit, to set up a second control for comparisons.
struct RichEditWindow {
    CPaintManagerUI pm;
    CRichEditUI* rich = nullptr;
    RichEditWindow() {
        CDialogBuilder builder;
        pm.AttachDialog(builder.Create(
            R"(<VerticalLayout><RichEdit name="r" height="120"/></VerticalLayout>)", nullptr, nullptr, &pm));
        pm.SetClientSize(300, 200);
        pm.UpdateLayout();
        rich = static_cast<CRichEditUI*>(pm.FindControl("r")->GetInterface("RichEdit"));
        // Matches the limit the step test sets on its own control; a smaller one would cut the
        // comparison text and fail the check that both hold the same.
        rich->LimitText(1000000);
    }
};

// Everything an edit answers about its text, position by position, against the text's own
// UTF-16 count and against a control that was given the final text at once.
void ExpectSameAsFresh(CRichEditUI* edited) {
    RichEditWindow fresh;
    std::string text = edited->GetText();
    fresh.rich->SetText(text.c_str());
    ASSERT_EQ(fresh.rich->GetText(), text);
    EXPECT_EQ(edited->GetTextLength(), Utf16Length(text));
    EXPECT_EQ(edited->GetScrollRange().cy, fresh.rich->GetScrollRange().cy);
    // Runs one past the end to check that a position beyond the text is pulled back.
    for (long i = 0; i <= edited->GetTextLength() + 1; ++i) {
        SCOPED_TRACE(i);
        edited->SetSel(i, i);
        long s = 0, e = 0;
        edited->GetSel(s, e);
        // The trip through a byte offset gives the nearest position the helpers accept when i
        // falls inside a surrogate pair. In "x\r\r😀y" the emoji takes units 3 and 4, so position 4
        // is such a case.
        EXPECT_EQ(s, ByteOffsetToUtf16(text, Utf16ToByteOffset(text, static_cast<int>(i))));
        EXPECT_EQ(e, s);
    }
}

TEST_F(EditFixture, RichEditEditsKeepPositionsAndHeightsAsIfSetAtOnce) {
    rich->LimitText(1000000);
    struct Step {
        const char* what;
        std::function<void()> edit;
    } steps[] = {
        {"set", [&] { rich->SetText("alpha\rβeta\r\rgamma 😀 end"); }},
        {"append lines", [&] { rich->AppendText("\rone\rtwo\r"); }},
        {"append to the last line", [&] { rich->AppendText("tail"); }},
        {"replace across lines",
         [&] {
             // With the text from the first step, units 3 to 12 hold "ha\rβeta\r\r". Three line
             // breaks go and one comes in, so lines are both merged and split.
             rich->SetSel(3, 12);
             rich->ReplaceSel("中\r中");
         }},
        {"join two lines",
         [&] {
             // End moves the caret from 0 to the end of the first line, so Delete removes that
             // line's CR and joins the second line to it.
             rich->SetSel(0, 0);
             UiDriver::Focus(rich);
             UiDriver::PressKey(&pm, VK_END);
             UiDriver::PressKey(&pm, VK_DELETE);
         }},
        {"set again with more", [&] { rich->SetText((std::string(rich->GetText()) + "\nmore\n").c_str()); }},
        {"an LF after the kept text's last CR joins it",
         [&] {
             std::string kept = rich->GetText();
             // The previous step's text ended in a line break, and this step depends on it.
             ASSERT_EQ(kept.back(), '\r');
             // The kept text's last CR and the new LF meet as one CRLF, so no empty line appears
             // before "x".
             rich->SetText((kept + "\nx\r\n").c_str());
             EXPECT_EQ(std::string(rich->GetText()), kept + "x\r");
         }},
        {"set a shorter text", [&] { rich->SetText("alpha\rb"); }},
        {"set an unrelated text", [&] { rich->SetText("x\r\r😀y"); }},
        {"empty", [&] { rich->SetText(""); }},
    };
    // The steps share one control and each starts from the text the last one left, so their order
    // matters.
    for (auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit();
        ExpectSameAsFresh(rich);
    }
}

TEST_F(EditFixture, RichEditLimitCutsAnAppendedTextAtACharacter) {
    rich->LimitText(6);
    rich->SetText("ab\rc");
    rich->SetText("ab\rc中中中");
    // "ab\rc" takes 4 of the 6 units and each "中" takes one, so two fit and the third is dropped
    // whole.
    EXPECT_EQ(rich->GetText(), "ab\rc中中");
    EXPECT_EQ(rich->GetTextLength(), 6);
    // Puts the caret at the end, where the limit leaves no room for "zz".
    rich->SetSel(-1, -1);
    rich->ReplaceSel("zz");
    EXPECT_EQ(rich->GetText(), "ab\rc中中");
}

TEST_F(EditFixture, RichEditCaretMovesAndClicksFindTheRightLine) {
    rich->SetText("abcd\rabcd\rabcd");
    UiDriver::Focus(rich);
    rich->SetSel(7, 7);  // the third character of the second line
    UiDriver::PressKey(&pm, VK_UP);
    long s = 0, e = 0;
    rich->GetSel(s, e);
    // Lines start at 0, 5 and 10. Position 7 is column 2 of the second line, so Up gives 2, and
    // two Downs go through 7 to 12.
    EXPECT_EQ(s, 2);
    UiDriver::PressKey(&pm, VK_DOWN);
    UiDriver::PressKey(&pm, VK_DOWN);
    rich->GetSel(s, e);
    EXPECT_EQ(s, 12);

    // Scrolled far down, a click at the top of the view lands on the first line in view.
    std::string many;
    for (int i = 0; i < 300; ++i) many += "line " + std::to_string(i) + "\r";
    rich->SetText(many.c_str());
    rich->EndDown();
    ASSERT_GT(rich->GetScrollPos().cy, 0);
    RECT rc = rich->GetPos();
    UiDriver::ClickAt(&pm, POINT{rc.left + 1, rc.top + 4});  // left of the first character
    rich->GetSel(s, e);
    std::string text = rich->GetText();
    size_t at = Utf16ToByteOffset(text, static_cast<int>(s));
    // Guards the indexing into text below.
    ASSERT_LT(at, text.size());
    EXPECT_TRUE(at == 0 || text[at - 1] == '\r') << "not at a line start: " << text.substr(at, 12);
    // Skipping the 5 characters of "line " leaves the number, where atoi stops at the CR. Scrolled
    // to the end of 300 lines, the first one in view must be numbered above 250.
    EXPECT_GT(atoi(text.c_str() + at + 5), 250) << text.substr(at, 12);
}

// The pixels of the rich edit's area in a window.
std::vector<uint32_t> RichEditPixels(CPaintManagerUI& pm, CRichEditUI* edit) {
    pm.Render();
    int w = 0, h = 0, stride = 0;
    const uint32_t* px = pm.GetPixels(&w, &h, &stride);
    std::vector<uint32_t> out;
    if (!px) return out;
    RECT rc = edit->GetPos();
    for (int y = rc.top; y < rc.bottom && y < h; ++y)
        for (int x = rc.left; x < rc.right && x < w; ++x) out.push_back(px[y * (stride / 4) + x]);
    return out;
}

TEST(RichEditPaint, AnAppendedLogScrolledToItsEndPaintsLikeOneSetAtOnce) {
    RichEditWindow appended, fresh;
    std::string all, half;
    long halfRange = 0;
    for (int i = 0; i < 400; ++i) {
        if (i == 200) {
            half = all;
            halfRange = appended.rich->GetScrollRange().cy;
        }
        std::string line = "step " + std::to_string(i) + " done\r";
        appended.rich->SetSel(-1, -1);
        appended.rich->ReplaceSel(line.c_str());
        all += line;
    }
    // The second 200 lines add what they measure as part of one layout (to a pixel of rounding).
    CTextLayoutUI wholeHalf(&fresh.pm, -1, half, 0), wholeAll(&fresh.pm, -1, all, 0);
    // The first half must already overflow the view; otherwise the growth in range would not equal
    // the height of the added lines.
    ASSERT_GT(halfRange, 0);
    EXPECT_NEAR(appended.rich->GetScrollRange().cy - halfRange,
                wholeAll.GetSize().cy - wholeHalf.GetSize().cy, 1);
    fresh.rich->SetText(all.c_str());
    appended.rich->EndDown();
    fresh.rich->EndDown();
    // Different scroll positions would make the pixel comparison meaningless.
    ASSERT_EQ(appended.rich->GetScrollPos().cy, fresh.rich->GetScrollPos().cy);
    std::vector<uint32_t> a = RichEditPixels(appended.pm, appended.rich);
    std::vector<uint32_t> b = RichEditPixels(fresh.pm, fresh.rich);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
    // Two blank pictures would also be equal, so this counts pixels whose low colour byte is dark
    // to show that text was drawn.
    size_t dark = std::count_if(a.begin(), a.end(), [](uint32_t p) { return (p & 0xFF) < 0x60; });
    EXPECT_GT(dark, 100u) << "no text drawn in view";
}

}  // namespace
