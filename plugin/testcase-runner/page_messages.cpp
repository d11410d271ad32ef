// The page's window-message hook, the case menu, the add/modify dialog and the file chooser.
#include <string.h>

#include "case_dialog.h"
#include "menu_wnd.h"
#include "platform/device_discovery.h"
#include "platform/ini.h"
#include "platform/win_dialogs.h"
#include "runner_page.h"
#include "store_paths.h"

namespace runner {

using namespace DuiLib;

int RunnerPage::OnHostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN: {
            if (!menu_ || !::IsWindowVisible(menu_->GetHWND())) break;
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ClientToScreen(MainWindow(), &pt);
            RECT rc{};
            ::GetWindowRect(menu_->GetHWND(), &rc);
            bool inside = pt.x > rc.left && pt.x < rc.right && pt.y > rc.top && pt.y < rc.bottom;
            if (!inside) menu_->ShowWindow(false, false);
            break;
        }
        case WM_RBUTTONDOWN: {
            // The case menu opens on a right click over the case list.
            if (!case_list_ || !case_list_->IsVisible()) break;
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const RECT& rc = case_list_->GetPos();
            if (pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom) {
                ::ClientToScreen(MainWindow(), &pt);
                if (menu_) menu_->ShowAt(pt);
            }
            break;
        }
        case WM_DEVICECHANGE: {
            auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
            if (wParam != DBT_DEVICEARRIVAL || !header ||
                header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
                break;
            auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE*>(lParam);
            char name[VD_DEVICE_NAME_MAX + 1] = {0};
            memcpy(name, record->dbcc_name, VD_DEVICE_NAME_MAX);
            run_.OnDeviceArrival(name);
            break;
        }
        case UM_TESTCASE_ADD:
            SavePropertyValues();
            ShowCaseDialog(kCaseAdd, RUNNER_TITLE_ADD);
            break;
        case UM_TESTCASE_REMOVE:
            RemoveTestCase();
            break;
        case UM_TESTCASE_MODIFY: {
            if (run_.Busy()) {
                run_.AppendRunLog(texts_.Text(kTextRunInProgress));
                break;
            }
            std::string global = CaseStore::GlobalIni();
            std::string name = SelectedCaseName();
            if (!name.empty()) vd_ini_write_string("global", "TestCase", name.c_str(), global.c_str());
            std::string path = IsPlainComponent(name) ? CaseIniPath(name) : std::string();
            vd_ini_write_string("global", "FilePath", path.c_str(), global.c_str());
            vd_ini_write_string("global", "PlatForm", RUNNER_PLATFORM_ALL, global.c_str());
            ShowCaseDialog(kCaseModify, RUNNER_TITLE_MODIFY);
            break;
        }
        case UM_TESTCASE_STOP_STATE:
            if (stop_button_) stop_button_->SetEnabled(wParam != 0);
            break;
        default:
            break;
    }
    return 0;
}

void RunnerPage::ShowCaseDialog(int mode, const std::string& title) {
    dialog_mode_ = mode;
    dialog_title_ = title.substr(0, 1023);
    auto* dialog = new CPropertyWnd(*this);
    // A dialog that fails in its creation has freed itself already (its final message ran).
    if (!dialog->Create(MainWindow(), dialog_title_.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        WS_EX_WINDOWEDGE))
        return;
    dialog->CenterWindow();
    // The modal loop ends when the dialog's window is destroyed; the dialog frees itself then.
    dialog->ShowModal();
}

namespace {

// A filter list for the open-file dialog: pairs of shown name and patterns, ended by an empty text.
std::string Filters(std::initializer_list<const char*> parts) {
    std::string list;
    for (const char* part : parts) list.append(part).push_back('\0');
    list.push_back('\0');
    return list;
}

}  // namespace

std::string RunnerPage::ChooseCaseFile(int kind) {
    const char* default_ext = nullptr;
    switch (kind) {
        case 0:
            last_filters_ = Filters({"库文件(*.so)", "*.so", "所有文件(*.*)", "*.*"});
            default_ext = "so";
            break;
        case 1:
            last_filters_ = Filters({"INI File(*.ini)", "*.ini", "所有文件(*.*)", "*.*"});
            default_ext = "ini";
            break;
        case 2:
            last_filters_.clear();
            break;
        case 3:
            last_filters_ = Filters({"FEX File(*.fex)", "*.fex", "INI File(*.ini)", "*.ini",
                                     "TXT File(*.txt)", "*.txt", "所有文件(*.*)", "*.*"});
            break;
        default:
            break;  // another kind keeps the filters of the previous call
    }
    char file[1024] = {0};
    char title[1024] = {0};
    OPENFILENAME request{};
    request.hwndOwner = nullptr;
    request.lpstrFilter = last_filters_.empty() ? nullptr : last_filters_.c_str();
    request.lpstrFile = file;
    request.nMaxFile = sizeof file;
    request.lpstrFileTitle = title;
    request.nMaxFileTitle = sizeof title;
    request.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_CREATEPROMPT;
    request.lpstrDefExt = default_ext;
    if (!GetOpenFileName(&request)) return "";
    return file;
}

}  // namespace runner
