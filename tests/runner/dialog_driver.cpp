#include "dialog_driver.h"

#include <gtest/gtest.h>

namespace runnertest {

using namespace DuiLib;

namespace {

// The kit object of a window, held in its user data.
CWindowWnd* WindowObject(HWND window) {
    return window ? reinterpret_cast<CWindowWnd*>(GetWindowLongPtr(window, GWLP_USERDATA)) : nullptr;
}

}  // namespace

void DriveDialog(std::function<void(runner::CPropertyWnd&)> fill, bool* done) {
    static std::function<void(runner::CPropertyWnd&)> s_fill;
    static bool* s_done = nullptr;
    s_fill = std::move(fill);
    s_done = done;
    SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND window = FindWindow("UIMainFrame", nullptr);
        if (!window) return;
        KillTimer(nullptr, id);
        // The only window of that class is the dialog; its first base is the kit window.
        if (CWindowWnd* base = WindowObject(window)) s_fill(*static_cast<runner::CPropertyWnd*>(base));
        PostMessage(window, WM_CLOSE, 0, 0);
        *s_done = true;
    });
}

void Click(runner::CPropertyWnd& dialog, const char* name) {
    CControlUI* control = dialog.GetPaintManager()->FindControl(name);
    ASSERT_NE(control, nullptr) << name;
    dialog.GetPaintManager()->SendNotify(control, DUI_MSGTYPE_CLICK);
}

void DriveAddDialog(const std::string& case_name, bool* done) {
    DriveDialog(
        [case_name](runner::CPropertyWnd& dialog) {
            dialog.GetPaintManager()->FindControl("property_Edit_Pluginname")->SetText(case_name.c_str());
            Click(dialog, "property_Edit_ChosePath");
            Click(dialog, "property_Edit_ChoseFile");
            Click(dialog, "property_btn_ok");
        },
        done);
}

void DriveRenameDialog(const std::string& library, const std::string& new_name, bool* done) {
    DriveDialog(
        [library, new_name](runner::CPropertyWnd& dialog) {
            EXPECT_EQ(std::string(dialog.GetPaintManager()->FindControl("property_Edit_path")->GetText()),
                      library);
            dialog.GetPaintManager()->FindControl("property_Edit_Pluginname")->SetText(new_name.c_str());
            Click(dialog, "property_btn_ok");
        },
        done);
}

CPaintManagerUI* CaseMenu(HWND* window) {
    HWND menu = FindWindow("MenuWnd", nullptr);
    if (window) *window = menu;
    auto* skin_window = dynamic_cast<WindowImplBase*>(WindowObject(menu));
    return skin_window ? skin_window->GetPaintManager() : nullptr;
}

}  // namespace runnertest
