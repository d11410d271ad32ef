// Rendering: a sample window with Chinese text painted by cairo and pango, saved as PNG and
// checked to hold a real picture; the same on SDL's screen when it can start.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cairo.h>

#include <filesystem>
#include <set>

#include "platform/win_dialogs.h"
#include "platform/win_window.h"
#include "ui/driver.h"
#include "ui/kit.h"
#include "ui/screen.h"

using namespace DuiLib;

namespace {

// Paints sample windows and checks the pixels, first in memory and then through SDL. The same
// skin, with rows added by FillRows, is saved as PNG and read back by ReadPng, whose figures show
// whether there is a picture at all; other tests look at single pixels or at glyph coverage. The
// tests on a screen install the backend, run their windows by pumping messages, and uninstall it
// after those windows are gone. They skip where no suitable display can be had.
const char* kSample = R"(<Window size="480,320">
  <Font id="0" name="微软雅黑" size="14" default="true"/>
  <Font id="1" name="微软雅黑" size="20" bold="true"/>
  <VerticalLayout name="root" bkcolor="#FFF4F7FB" inset="10,10,10,10" childpadding="8">
    <Label name="title" text="调试工具 设备数据" font="1" height="32" textcolor="#FF1F3A5F"/>
    <HorizontalLayout height="28" childpadding="6">
      <Label text="固件：" width="50"/><Edit name="path" text="/tmp/固件.img"/>
      <Button name="go" text="连接" width="70" bkcolor="#FF3C7DD9" textcolor="#FFFFFFFF"/>
    </HorizontalLayout>
    <List name="rows" bordersize="1" bordercolor="#FF55A5C7" itemlinecolor="#FFE0E0E0">
      <ListHeader><ListHeaderItem text="偏移" width="100"/><ListHeaderItem text="数据"/></ListHeader>
    </List>
    <CheckBox name="chk" text="自动跳转" height="22" selected="true"/>
  </VerticalLayout></Window>)";

void FillRows(CPaintManagerUI& pm) {
    auto* list = static_cast<CListUI*>(pm.FindControl("rows")->GetInterface("List"));
    for (int i = 0; i < 50; ++i) {
        auto* row = new CListTextElementUI;
        list->Add(row);
        char off[16];
        // Each row stands for 32 bytes, so row 1 reads "0x00000020". That is ten characters and
        // the end mark, which fit the 16 bytes.
        snprintf(off, sizeof off, "0x%08x", i * 32);
        row->SetText(0, off);
        // Every second row mixes hex digits with Chinese, so one cell needs glyphs of both kinds.
        row->SetText(1, i % 2 ? "41 7F C8 中文" : "00 01 02 03");
    }
}

struct PngStats {
    int width = 0, height = 0;
    size_t colours = 0;
    double darkShare = 0;  // pixels much darker than the background
};

// Returns all zeros when the file cannot be read, which fails the size checks of the callers.
PngStats ReadPng(const std::string& path) {
    PngStats s;
    cairo_surface_t* img = cairo_image_surface_create_from_png(path.c_str());
    // cairo reports a failed load through the surface's status, not through a null pointer, and
    // the error surface may be destroyed like any other.
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        return s;
    }
    s.width = cairo_image_surface_get_width(img);
    s.height = cairo_image_surface_get_height(img);
    int stride = cairo_image_surface_get_stride(img);
    const unsigned char* data = cairo_image_surface_get_data(img);
    std::set<uint32_t> colours;
    size_t dark = 0;
    for (int y = 0; y < s.height; ++y) {
        // The stride is in bytes and may be larger than four times the width, so each row is found
        // from it.
        auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < s.width; ++x) {
            uint32_t px = row[x];
            colours.insert(px);
            // The plain mean of red, green and blue. The title colour 1F3A5F gives (31 + 58 + 95)
            // / 3 = 61 and counts as dark; the button's 3C7DD9 gives 134 and does not.
            int lum = (((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF)) / 3;
            if (lum < 100) ++dark;
        }
    }
    cairo_surface_destroy(img);
    s.colours = colours.size();
    // The lower bound of 1 keeps an empty image from dividing by zero.
    s.darkShare = static_cast<double>(dark) / std::max(1, s.width * s.height);
    return s;
}

// VDUI_PNG_DIR lets a run keep its pictures in a chosen folder; unset or empty, they go to the
// system's temporary one.
std::string OutputPath(const char* name) {
    const char* dir = getenv("VDUI_PNG_DIR");
    std::filesystem::path base = dir && *dir ? dir : std::filesystem::temp_directory_path();
    return (base / name).string();
}

TEST(Render, SampleWindowWithChineseTextIsNotBlank) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    ASSERT_TRUE(pm.AttachDialog(builder.Create(kSample, nullptr, nullptr, &pm)));
    FillRows(pm);
    std::string path = OutputPath("vdui_sample.png");
    // No client size was set by the test, so the 480 by 320 expected below has to come from the
    // skin.
    ASSERT_TRUE(pm.SaveToPng(path.c_str()));
    PngStats s = ReadPng(path);
    EXPECT_EQ(s.width, 480);
    EXPECT_EQ(s.height, 320);
    EXPECT_GT(s.colours, 50u);  // anti-aliased text, fills and borders
    // Half a percent of 480 * 320 = 153600 pixels is 768 dark ones, a low bar, since the exact ink
    // depends on the fonts installed.
    EXPECT_GT(s.darkShare, 0.005);
    // The title's glyphs are inked: its box holds dark pixels, the empty right end does not.
    int w = 0, h = 0, stride = 0;
    const uint32_t* px = pm.GetPixels(&w, &h, &stride);
    ASSERT_NE(px, nullptr);
    RECT title = pm.FindControl("title")->GetPos();
    // Counts dark pixels over the full height of the title, from column x0 up to but not including
    // x1.
    auto darkIn = [&](int x0, int x1) {
        int n = 0;
        for (int y = title.top; y < title.bottom; ++y)
            for (int x = x0; x < x1; ++x) {
                // The stride is in bytes while px counts whole pixels, hence the division by 4.
                uint32_t p = px[y * (stride / 4) + x];
                if ((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3 < 120) ++n;
            }
        return n;
    };
    // Measured with font 1, the one the title label uses; another font would put the border
    // between text and empty space in the wrong place.
    SIZE textSize = CRenderEngine::GetTextSize(&pm, "调试工具 设备数据", 1, DT_SINGLELINE);
    EXPECT_GT(textSize.cx, 100);
    EXPECT_GT(darkIn(title.left, title.left + textSize.cx), 50);
    // Starts 20 pixels behind the measured end, so soft edges or a small text offset do not count
    // as ink.
    EXPECT_EQ(darkIn(title.left + textSize.cx + 20, title.right), 0);
}

// Ink alone would also come from the boxes drawn for characters no font has: every Chinese text of
// the sample must find a font, whatever family the skin names.
TEST(Render, ChineseTextFindsAFontInEverySkinFont) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    ASSERT_TRUE(pm.AttachDialog(builder.Create(kSample, nullptr, nullptr, &pm)));
    // Besides the two ids of the skin, -1, which the skin does not define, must lead to a usable
    // font too.
    for (int font : {-1, 0, 1}) {
        for (const char* text : {"调试工具 设备数据", "固件：", "偏移", "自动跳转 41 7F C8 中文"}) {
            SCOPED_TRACE(std::to_string(font) + " " + text);
            CTextLayoutUI layout(&pm, font, text, 0);
            EXPECT_EQ(layout.GetUnknownGlyphCount(), 0);
            EXPECT_GT(layout.GetSize().cx, 0);
        }
    }
}

TEST(Render, MissingImagesAreSkippedWithoutHarm) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    pm.AttachDialog(
        builder.Create(R"(<VerticalLayout bkimage="file='none.bmp' source='0,0,18,18' corner='1,1,1,1'">
        <Button normalimage="missing.png" text="x" height="30"/></VerticalLayout>)",
                       nullptr, nullptr, &pm));
    pm.SetClientSize(100, 50);
    EXPECT_TRUE(pm.Render());
}

TEST(Render, ImagesFromTheSkinFolderAreDrawn) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("vdui_img_" + std::to_string(getpid()));
    fs::create_directories(dir);
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 36, 18);
    cairo_t* cr = cairo_create(img);
    cairo_set_source_rgb(cr, 1, 0, 0);
    // Only the left half is painted red; the right half stays transparent, as a new ARGB32 surface
    // starts out cleared. The skin's source rectangle selects the red half.
    cairo_rectangle(cr, 0, 0, 18, 18);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(img, (dir / "nav.png").c_str());
    cairo_surface_destroy(img);
    // The resource path is static, shared by all paint managers of the process, so it is set back
    // at the end of the test.
    CPaintManagerUI::SetResourcePath(dir.string().c_str());
    CPaintManagerUI pm;
    CDialogBuilder builder;
    pm.AttachDialog(builder.Create(
        R"(<VerticalLayout><Option name="o" height="30" normalimage="file='nav.png' source='0,0,18,18' corner='1,1,1,1'"/>
           <Control/></VerticalLayout>)",
        nullptr, nullptr, &pm));
    pm.SetClientSize(60, 60);
    ASSERT_TRUE(pm.Render());
    int w = 0, h = 0, stride = 0;
    const uint32_t* px = pm.GetPixels(&w, &h, &stride);
    // Column 30 of row 15 is the middle of the 60 by 30 option, far from the one pixel corners, so
    // it shows the stretched part. The mask drops the alpha byte.
    EXPECT_EQ(px[15 * (stride / 4) + 30] & 0x00FFFFFF, 0x00FF0000u);  // stretched red part
    CPaintManagerUI::SetResourcePath("");
    // The cache outlives this paint manager; emptied here, it cannot hand the deleted picture to a
    // later test.
    CRenderEngine::FreeImageCache();
    fs::remove_all(dir);
}

class Sample : public WindowImplBase {
  protected:
    CDuiString GetSkinFolder() override { return ""; }
    // Hands over the markup itself in place of a file name.
    CDuiString GetSkinFile() override { return kSample; }
    LPCTSTR GetWindowClassName() const override { return "KitSampleWnd"; }
};

TEST(Render, OnScreenWindowPaintsAndSavesPng) {
    // Without any display SDL is pointed to its offscreen driver. This has to happen before the
    // backend starts, and the final 0 keeps a driver that the user has already chosen.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!InstallScreenBackend()) GTEST_SKIP() << "SDL video cannot start here";
    RecordProperty("sdl_driver", GetScreenDriverName());
    {
        // Declared in an inner block, so the window object is gone before the backend is
        // uninstalled.
        Sample w;
        HWND hwnd = w.Create(nullptr, "VardoDebug sample", WS_POPUP | WS_VISIBLE, 0, 50, 50, 0, 0);
        ASSERT_NE(hwnd, nullptr);
        FillRows(*w.GetPaintManager());
        // The first paint comes through the message queue, so messages are pumped until there are
        // pixels or the limit is reached.
        bool painted = PumpMessagesUntil(
            [&] { return w.GetPaintManager()->GetPixels(nullptr, nullptr, nullptr) != nullptr; }, 3000);
        EXPECT_TRUE(painted);
        std::string path = OutputPath("vdui_screen.png");
        ASSERT_TRUE(w.GetPaintManager()->SaveToPng(path.c_str()));
        PngStats s = ReadPng(path);
        EXPECT_GT(s.colours, 50u);
        DestroyWindow(hwnd);
    }
    UninstallScreenBackend();
}

}  // namespace

namespace {

// Answers the kit's on-screen message box with a key, from inside its modal loop.
class BoxAnswerer : public CWindowWnd {
  public:
    UINT key = VK_RETURN;
    // Tells an answered box from a MessageBox call that returned without showing any window.
    bool sawBox = false;

  protected:
    LPCTSTR GetWindowClassName() const override { return "KitBoxAnswerer"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_USER + 9) {
            // The box is found by its window class, because MessageBox gives out no handle while
            // it runs.
            HWND box = FindWindow("KitMessageBox", nullptr);
            sawBox = box != nullptr;
            if (box) ::SendMessage(box, WM_KEYDOWN, key, 0);
            return 0;
        }
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
};

TEST(Render, MessageBoxesShowAsKitWindowsOnADisplay) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    if (!InstallScreenBackend()) GTEST_SKIP() << "SDL video cannot start here";
    if (strcmp(GetScreenDriverName(), "x11") != 0) {
        // GTEST_SKIP leaves the test at once, so the backend is uninstalled before it.
        UninstallScreenBackend();
        GTEST_SKIP() << "not on X11";
    }
    struct Case {
        UINT type, key;
        int expect;
    } cases[] = {
        {MB_YESNO, VK_RETURN, IDYES}, {MB_YESNO, VK_ESCAPE, IDNO}, {MB_OKCANCEL, VK_ESCAPE, IDCANCEL}};
    for (const Case& c : cases) {
        BoxAnswerer answerer;
        answerer.key = c.key;
        ASSERT_NE(answerer.Create(nullptr, "", WS_POPUP, 0), nullptr);
        // Posted, not sent: the message waits in the queue until the modal loop of the box below
        // fetches it. Sent directly, it would run before the box exists, and nothing would answer
        // the box.
        PostMessage(answerer.GetHWND(), WM_USER + 9, 0, 0);
        EXPECT_EQ(MessageBox(nullptr, "安装驱动吗？", "Tip", c.type), c.expect);
        EXPECT_TRUE(answerer.sawBox);
        DestroyWindow(answerer.GetHWND());
    }
    UninstallScreenBackend();
}

class TipSample : public WindowImplBase {
  protected:
    CDuiString GetSkinFolder() override { return ""; }
    CDuiString GetSkinFile() override {
        return R"(<Window size="300,120"><VerticalLayout bkcolor="#FFFFFFFF">
          <Button name="b" height="40" text="连接" tooltip="连接设备"/><Control/></VerticalLayout></Window>)";
    }
    LPCTSTR GetWindowClassName() const override { return "KitTipSample"; }
};

// On a real display the tooltip's native window must not take the focus from the window it explains.
TEST(Render, TooltipsOnADisplayLeaveTheFocusAlone) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    if (!InstallScreenBackend()) GTEST_SKIP() << "SDL video cannot start here";
    {
        TipSample w;
        HWND hwnd = w.Create(nullptr, "tips", WS_POPUP | WS_VISIBLE, 0, 100, 100, 0, 0);
        ASSERT_NE(hwnd, nullptr);
        // The window starts out in the foreground, so the checks at the end can tell whether the
        // tooltip took that away.
        SetForegroundWindow(hwnd);
        CPaintManagerUI* pm = w.GetPaintManager();
        UiDriver::MoveMouse(pm, UiDriver::CenterOf(pm->FindControl("b")));
        // The tooltip window is looked up by class and must also be visible, as it may exist
        // before it is shown.
        EXPECT_TRUE(PumpMessagesUntil(
            [] {
                HWND tip = FindWindow("KitToolTip", nullptr);
                return tip && IsWindowVisible(tip);
            },
            3000));
        // The condition is never true, so this pumps for the whole time. Checked at once, the
        // focus could still look right before a late event changes it.
        PumpMessagesUntil([] { return false; }, 300);  // let the native focus events arrive
        EXPECT_EQ(GetForegroundWindow(), hwnd);
        EXPECT_EQ(GetFocus(), hwnd);
        DestroyWindow(hwnd);
    }
    UninstallScreenBackend();
}

}  // namespace
