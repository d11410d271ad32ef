/*
 * Builds the main window that the view library's tests run on, either as a real window shared by
 * the whole process or as a bare control tree for one test. The real window passes messages and
 * notifications to the view library's table first and then to the kit's base class.
 */
#include "host_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/module.h"
#include "view_library.h"

namespace viewtest {

using namespace DuiLib;

std::string SkinFolder() {
    std::string program = vd_program_dir() + "/skin/";
    // One known skin file decides for the whole folder; without it the source tree named by
    // VD_SOURCE_DIR is used, or the current folder if that is not set.
    if (std::filesystem::exists(program + "hextab.xml")) return program;
    const char* source = getenv("VD_SOURCE_DIR");
    return std::string(source ? source : ".") + "/skin/";
}

std::string FixturePath(const char* name) {
    const char* source = getenv("VD_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/resource/fixtures/" + name;
}

HostWindow& HostWindow::Get() {
    static HostWindow* host = [] {
        auto* window = new HostWindow;
        // The table is set before Create, so that messages sent while the window is being made are
        // relayed too. InitViews comes after Create, because it needs the controls that host.xml
        // brings.
        window->m_ui = vd::resource::HostUiTable();
        window->Create(nullptr, "views test host", WS_OVERLAPPEDWINDOW, 0, 0, 0, 1280, 800);
        window->m_PaintManager.SetClientSize(1280, 800);
        window->m_ui->InitViews(&window->m_PaintManager);
        window->m_PaintManager.UpdateLayout();
        return window;
    }();
    return *host;
}

CDuiString HostWindow::GetSkinFolder() {
    return SkinFolder();
}

CDuiString HostWindow::GetSkinFile() {
    return FixturePath("host.xml");
}

// As the main window: the view library sees every message before the kit handles it.
LRESULT HostWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (m_ui) {
        BOOL flag = FALSE;
        m_ui->ForwardMessage(uMsg, wParam, lParam, &flag);
    }
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

// Custom messages the window does not take itself go on to the custom-message callbacks.
LRESULT HostWindow::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    bHandled = FALSE;
    if (m_ui && m_hWnd) m_ui->ForwardCustomMessage(uMsg, wParam, lParam, &bHandled);
    return 0;
}

void HostWindow::Notify(TNotifyUI& msg) {
    if (m_ui) m_ui->ForwardNotify(&msg);
    WindowImplBase::Notify(msg);
}

HeadlessViews::HeadlessViews() {
    // The skin folder has to be known before anything is built from it.
    CPaintManagerUI::SetResourcePath(SkinFolder().c_str());
    CDialogBuilder builder;
    CControlUI* root = builder.Create(FixturePath("host.xml").c_str(), nullptr, nullptr, &pm);
    EXPECT_NE(root, nullptr) << builder.GetLastErrorMessage();
    if (root) pm.AttachDialog(root);
    pm.SetClientSize(1280, 800);
    manager.Context().SetPaintManager(&pm);
}

HeadlessViews::~HeadlessViews() = default;

}  // namespace viewtest
