// The main window's menus and their settings, the firmware browse, the help document, the debug
// output viewer and the about box.
#include "common/module_dir.h"
#include "debug_log.h"
#include "help_info_wnd.h"
#include "language_text.h"
#include "main_messages.h"
#include "main_window.h"
#include "menu/menu.h"
#include "module_table.h"
#include "platform/win_dialogs.h"

namespace vardodebug {

using namespace DuiLib;

namespace {

const char kFelJumpOption[] = "menu_config_feljumptouboot_option";
const char kAdbJumpOption[] = "menu_config_adbjumptofel_option";
const char kPropertyPaneOption[] = "menu_tool_showproppan_btn";
const char kHelpInfo[] = "menu_help_info";
const char kHelpDoc[] = "menu_help_doc";
const char kHelpDebug[] = "menu_help_debug";

bool IsClick(void* param) {
    return StrEqNoCase(static_cast<TNotifyUI*>(param)->sType.c_str(), DUI_MSGTYPE_CLICK);
}

CControlUI* FindInMenu(CControlUI* root, const char* name) {
    if (!root || !root->GetManager()) return nullptr;
    return root->GetManager()->FindSubControlByName(root, name);
}

}  // namespace

// ---- Menu buttons ----

void CVardoMainWnd::ShowMenu(void* param, const char* menuName, const char* skin) {
    auto* msg = static_cast<TNotifyUI*>(param);
    if (!IsClick(param) || !msg->pSender) return;
    const RECT& button = msg->pSender->GetPos();
    POINT corner{button.left, button.bottom};
    ::ClientToScreen(m_hWnd, &corner);
    auto* window = new menu::CMenuWnd(m_hWnd, menuName);
    window->Init(nullptr, skin, "xml", corner);
}

bool CVardoMainWnd::OnFileMenuButton(void* param) {
    ShowMenu(param, "menu_file", "menu_file.xml");
    return true;
}

bool CVardoMainWnd::OnConfigButton(void*) {
    return true;
}

bool CVardoMainWnd::OnToolMenuButton(void* param) {
    ShowMenu(param, "menu_tool", "menu_tool.xml");
    return true;
}

bool CVardoMainWnd::OnHelpMenuButton(void* param) {
    ShowMenu(param, "menu_help", "menu_help.xml");
    return true;
}

// A menu window was built: tick its check boxes from the file (read anew) and attach the handler.
void CVardoMainWnd::OnMenuInit(CControlUI* root) {
    struct Option {
        const char* name;
        const char* key;  // NULL: not a check box
        int def;
    };
    const Option options[] = {
        {kFelJumpOption, "felautojumpuboot", 0},
        {kAdbJumpOption, "adbautojumpfel", 0},
        {kHelpInfo, nullptr, 0},
        {kHelpDoc, nullptr, 0},
        {kHelpDebug, nullptr, 0},
        {kPropertyPaneOption, "showproppan", 1},
    };
    for (const Option& option : options) {
        CControlUI* control = FindInMenu(root, option.name);
        if (!control) continue;
        if (option.key) {
            if (auto* check = dynamic_cast<COptionUI*>(control))
                check->Selected(ReadSetting(m_configPath, option.key, option.def) != 0, true);
        }
        // A sub-menu reports controls the top menu already reported: attach the handler once.
        control->OnNotify -= MakeDelegate(this, &CVardoMainWnd::OnMenuOption);
        control->OnNotify += MakeDelegate(this, &CVardoMainWnd::OnMenuOption);
    }
}

bool CVardoMainWnd::OnMenuOption(void* param) {
    if (!IsClick(param)) return true;
    CControlUI* sender = static_cast<TNotifyUI*>(param)->pSender;
    if (!sender) return true;
    std::string name = sender->GetName();
    auto* check = dynamic_cast<COptionUI*>(sender);
    int newState = check && !check->IsSelected() ? 1 : 0;  // the state changes after the click
    if (StrEqNoCase(name.c_str(), kFelJumpOption)) {
        m_felautojumpuboot = newState;
        WriteSetting(m_configPath, "felautojumpuboot", newState);
    } else if (StrEqNoCase(name.c_str(), kAdbJumpOption)) {
        m_adbautojumpfel = newState;
        WriteSetting(m_configPath, "adbautojumpfel", newState);
    } else if (StrEqNoCase(name.c_str(), kPropertyPaneOption)) {
        m_showproppan = newState;
        WriteSetting(m_configPath, "showproppan", newState);
        ShowPropertyPane(newState == 1);
    } else {
        UINT message = 0;
        if (StrEqNoCase(name.c_str(), kHelpInfo))
            message = UM_SHOW_ABOUT;
        else if (StrEqNoCase(name.c_str(), kHelpDoc))
            message = UM_OPEN_HELP_DOC;
        else if (StrEqNoCase(name.c_str(), kHelpDebug))
            message = UM_START_DEBUG_VIEWER;
        if (message) {
            ::PostMessage(m_hWnd, message, 0, 0);
            // A command item closes its menus, as a pressed leaf item does.
            menu::ContextMenuObserver().BroadcastBackward(
                menu::ContextMenuParam{menu::ContextMenuParam::kCloseAll, m_hWnd});
        }
    }
    return true;
}

void CVardoMainWnd::OnMenuClick(const char* itemName) {
    // Only the file menu's close item is handled here: it ends the message loop.
    if (itemName && StrEqNoCase(itemName, "menu_file_close")) ::PostQuitMessage(0);
}

void CVardoMainWnd::ShowPropertyPane(bool show) {
    if (m_propertyPane) m_propertyPane->SetVisible(show);
}

// ---- Firmware ----

void CVardoMainWnd::ShowFirmwarePath(const std::string& path) {
    if (m_firmwareEdit) m_firmwareEdit->SetText(path.c_str());
    if (m_firmwareHint) m_firmwareHint->SetVisible(path.empty());
}

bool CVardoMainWnd::OnFirmwareEditChanged(void* param) {
    auto* msg = static_cast<TNotifyUI*>(param);
    if (msg->sType == DUI_MSGTYPE_TEXTCHANGED && m_firmwareHint && m_firmwareEdit)
        m_firmwareHint->SetVisible(m_firmwareEdit->GetText().empty());
    return true;
}

bool CVardoMainWnd::OnFirmwareBrowse(void* param) {
    if (!IsClick(param)) return true;
    char file[kFirmwarePathField] = "";
    OPENFILENAME request{};
    request.hwndOwner = m_hWnd;
    request.lpstrFilter = "Image File(*.img)\0*.img\0All Files(*.*)\0*.*\0\0";
    request.nFilterIndex = 1;
    request.lpstrFile = file;
    request.nMaxFile = sizeof file;
    request.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    request.lpstrDefExt = "img";
    if (!::GetOpenFileName(&request)) return true;
    std::string chosen(file, strnlen(file, sizeof file));
    if (!IsUsableFirmwarePath(chosen)) {
        // A line break would split the INI line; the path is refused and nothing changes.
        ::MessageBox(m_hWnd, "The firmware path holds a line break or is too long; it is not used.", "ERROR",
                     MB_OK | MB_ICONERROR);
        return true;
    }
    m_firmwarePath = chosen;
    ShowFirmwarePath(chosen);
    WriteFirmwarePath(m_configPath, chosen);
    return true;
}

// ---- Help ----

void CVardoMainWnd::ShowAbout() {
    CHelpInfoWnd about;
    if (!about.Create(m_hWnd, "VardoDebug", 3, WS_EX_WINDOWEDGE)) return;
    about.CenterWindow();
    about.ShowModal();
}

void CVardoMainWnd::OpenHelpDocument() {
    char path[1024];
    if (GetModuleDir(LanguageString(kTextHelpDocument), path, sizeof path) < 0) return;
    ::OpenDocument(path);
}

void CVardoMainWnd::StartDebugViewer() {
    std::string log = DebugLogPath();
    if (!log.empty() && EnsureDebugLogExists()) ::OpenDocument(log.c_str());
}

}  // namespace vardodebug
