#include "case_dialog.h"

#include "common/module_dir.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "runner_page.h"
#include "store_paths.h"
#include "vdcompress/compress.h"

namespace runner {

using namespace DuiLib;

LRESULT CPropertyWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CREATE) {
        paint_manager_.Init(m_hWnd);
        CDialogBuilder builder;
        CControlUI* root = builder.Create("dlgSetInfo.xml", nullptr, nullptr, &paint_manager_);
        if (!root) return -1;
        paint_manager_.AttachDialog(root);
        paint_manager_.AddNotifier(this);
        SIZE init = paint_manager_.GetInitSize();
        if (init.cx > 0 && init.cy > 0)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, init.cx, init.cy,
                           SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        InitWindow();
        return 0;
    }
    if (uMsg == WM_CLOSE) {
        // Destroying the window ends the modal loop that shows it.
        ::DestroyWindow(m_hWnd);
        return 0;
    }
    LRESULT result = 0;
    if (paint_manager_.MessageHandler(uMsg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CPropertyWnd::OnFinalMessage(HWND) {
    paint_manager_.RemoveNotifier(this);
    delete this;
}

void CPropertyWnd::SetEditText(const char* name, const std::string& text) {
    if (CControlUI* control = Find(name)) control->SetText(text.c_str());
}

std::string CPropertyWnd::EditText(const char* name) {
    CControlUI* control = Find(name);
    return control ? std::string(control->GetText()) : std::string();
}

void CPropertyWnd::InitWindow() {
    std::string global = CaseStore::GlobalIni();
    char test_case[100] = {0};
    char platform[100] = {0};
    vd_ini_get_string("global", "TestCase", "", test_case, sizeof test_case, global.c_str());
    vd_ini_get_string("global", "PlatForm", "", platform, sizeof platform, global.c_str());
    if (IsPlainComponent(platform) && FileExists(CaseStore::CaseTable(platform)))
        opened_case_ = ReadCaseFields(CaseStore::CaseTable(platform), test_case);

    auto* combo = dynamic_cast<CComboUI*>(Find("Property_Plat_Combo_type"));
    std::vector<std::string> platforms;
    CaseStore::ListPlatforms(platforms);
    for (const std::string& name : platforms) {
        if (!combo) break;
        auto* item = new CListLabelElementUI;
        item->SetText(name.c_str());
        combo->Add(item);
        if (page_.DialogMode() == kCaseModify && name == opened_case_.platformname)
            combo->SelectItem(combo->GetCount() - 1, false, false);
    }
    if (page_.DialogMode() == kCaseModify) {
        SetEditText("property_Edit_PropertyFile", opened_case_.properfyfilepath);
        SetEditText("property_Edit_path", opened_case_.dllpath);
        SetEditText("property_Edit_Pluginname", opened_case_.casename);
    }
    char module[1024];
    if (GetModuleDir("vdcompress.dll", module, sizeof module) >= 0) LoadPlugins(module);
    // Every case of the dialog goes to the platform "ALL".
    if (combo) combo->SetVisible(false);
}

int CPropertyWnd::LoadPlugins(const std::string& path) {
    compress_module_ = vd_module_load(path.c_str());
    if (!compress_module_) {
        ShowMessage(page_.Texts().Text(kTextLoadFailed), "ERROR");
        return -1;
    }
    auto get = reinterpret_cast<CompressGetInterfaceFn>(vd_module_symbol(compress_module_, "GetInterface"));
    compress_ = get ? get(nullptr) : nullptr;
    if (!compress_ || !compress_->InitCompress) return -1;
    compress_answer_ = compress_->InitCompress(1, 0);
    return 0;
}

void CPropertyWnd::Notify(TNotifyUI& msg) {
    if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender) return;
    CDuiString name = msg.pSender->GetName();
    if (name == "property_btn_ok") {
        TestCaseRecord record;
        record.case_name = EditText("property_Edit_Pluginname");
        record.section_name = record.case_name;
        record.platform = RUNNER_PLATFORM_ALL;
        record.property_path = EditText("property_Edit_PropertyFile");
        record.library_path = EditText("property_Edit_path");
        if (page_.DialogTitle() == RUNNER_TITLE_MODIFY) record.previous_name = opened_case_.casename;
        page_.Store().ApplyCaseChange(page_.DialogMode(), record);
        page_.RefreshCaseList(RUNNER_PLATFORM_ALL);
    } else if (name == "property_btn_cancle") {
        ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
    } else if (name == "property_Edit_ChosePath") {
        SetEditText("property_Edit_path", page_.ChooseCaseFile(0));
    } else if (name == "property_Edit_ChoseFile") {
        SetEditText("property_Edit_PropertyFile", page_.ChooseCaseFile(1));
    }
}

}  // namespace runner
