#include "runner_page.h"

#include <string.h>

#include "case_dialog.h"
#include "menu_wnd.h"
#include "platform/device_discovery.h"
#include "platform/ini.h"
#include "platform/win_dialogs.h"
#include "store_paths.h"

namespace runner {

using namespace DuiLib;

RunnerPage::RunnerPage(const HostTables& host, const RunnerTexts& texts, CaseStore& store, TestRun& run)
    : host_(host), texts_(texts), store_(store), run_(run) {}

CControlUI* RunnerPage::Find(const char* name) const {
    CPaintManagerUI* pm = host_.ui ? host_.ui->GetPaintManager() : nullptr;
    return pm ? pm->FindControl(name) : nullptr;
}

HWND RunnerPage::MainWindow() const {
    CPaintManagerUI* pm = host_.ui ? host_.ui->GetPaintManager() : nullptr;
    return pm ? pm->GetPaintWindow() : nullptr;
}

void RunnerPage::SetUpPage() {
    case_list_ = dynamic_cast<CListUI*>(Find("ListDemo1"));
    run_button_ = dynamic_cast<CButtonUI*>(Find("listbtn_run_now"));
    stop_button_ = dynamic_cast<CButtonUI*>(Find("btn_stop_dll"));
    add_button_ = dynamic_cast<CButtonUI*>(Find("btn_add_dll"));
    remove_button_ = dynamic_cast<CButtonUI*>(Find("btn_remove_dll"));
    platform_combo_ = dynamic_cast<CComboUI*>(Find("Plat_Combo_type"));
    if (add_button_) add_button_->SetVisible(false);
    if (remove_button_) remove_button_->SetVisible(false);
    run_.run_log = host_.ui->FindRes(VD_RES_RUNLOG, nullptr, "default_logview");
    run_.main_window = MainWindow();
    run_.enable_run_button = [this](bool on) {
        if (run_button_) run_button_->SetEnabled(on);
    };
    run_.enable_stop_button = [this](bool on) {
        if (stop_button_) stop_button_->SetEnabled(on);
    };

    // A window that fails in its creation has freed itself already (its final message ran).
    menu_ = new MenuWnd(*this);
    if (!menu_->Create(MainWindow(), "Menu", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 0, 0, 0, 0))
        menu_ = nullptr;

    if (run_button_) {
        run_button_->SetEnabled(false);
        run_button_->SetText(texts_.Text(kTextRunButton).c_str());
    }
    if (stop_button_) {
        stop_button_->SetEnabled(false);
        stop_button_->SetText(texts_.Text(kTextStopButton).c_str());
    }
    std::vector<std::string> platforms;
    CaseStore::ListPlatforms(platforms);
    if (platform_combo_) {
        int all = -1;
        for (const std::string& name : platforms) {
            auto* item = new CListLabelElementUI;
            item->SetText(name.c_str());
            if (name == RUNNER_PLATFORM_ALL) all = platform_combo_->GetCount();
            platform_combo_->Add(item);
        }
        if (all >= 0) platform_combo_->SelectItem(all, false, false);
        platform_combo_->SetText(RUNNER_PLATFORM_ALL);
    }
    RefreshCaseList(RUNNER_PLATFORM_ALL);
    store_.GetPluginInfo();
    if (platform_combo_) platform_combo_->SetVisible(false);
}

std::string RunnerPage::PlatformName() const {
    // The page always works on "ALL"; the hidden choice only mirrors it.
    if (!platform_combo_) return RUNNER_PLATFORM_ALL;
    std::string text = platform_combo_->GetText();
    return text.empty() ? std::string(RUNNER_PLATFORM_ALL) : text;
}

std::string RunnerPage::SelectedCaseName() const {
    if (!case_list_) return "";
    int selected = case_list_->GetCurSel();
    auto* row = dynamic_cast<CListTextElementUI*>(case_list_->GetItemAt(selected));
    return row && selected >= 0 ? std::string(row->GetText(1)) : std::string();
}

std::string RunnerPage::CaseIniPath(const std::string& case_name) const {
    return CaseStore::PlatformFolder(PlatformName()) + case_name + ".ini";
}

void RunnerPage::RefreshCaseList(const std::string& platform) {
    store_.ClearSections();
    if (!case_list_) return;
    if (platform.empty() || !IsPlainComponent(platform)) {
        case_list_->RemoveAll();
        return;
    }
    int count = store_.ReadSectionList(CaseStore::CaseTable(platform));
    case_list_->RemoveAll();
    for (int i = 0; i < count; ++i) {
        auto* row = new CListTextElementUI;
        case_list_->Add(row);
        row->SetText(0, std::to_string(i + 1).c_str());
        row->SetText(1, store_.Sections()[size_t(i)].c_str());
    }
}

int RunnerPage::NotifyThunk(VdUiNotify* notification, void* user) {
    if (!notification || !user) return 0;
    try {
        return static_cast<RunnerPage*>(user)->OnPageNotify(*notification);
    } catch (...) {
        return 0;
    }
}

int RunnerPage::MessageThunk(UINT message, WPARAM wParam, LPARAM lParam, BOOL*, void* user) {
    if (!user) return 0;
    try {
        return static_cast<RunnerPage*>(user)->OnHostMessage(message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

int RunnerPage::OnPageNotify(TNotifyUI& notification) {
    CControlUI* sender = notification.pSender;
    if (notification.sType == DUI_MSGTYPE_CLICK) {
        OnClick(sender);
    } else if (notification.sType == DUI_MSGTYPE_ITEMSELECT) {
        if (sender && sender == platform_combo_) {
            EmptyPropertyPane();
            RefreshCaseList(PlatformName());
            store_.GetPluginInfo();
        } else if (sender && sender == case_list_ && case_list_->GetCurSel() >= 0) {
            OnCaseSelected();
        }
    } else if (notification.sType == DUI_MSGTYPE_DROPDOWN) {
        RefreshCaseList(PlatformName());
    }
    return 0;
}

void RunnerPage::OnClick(CControlUI* sender) {
    if (!sender) return;
    if (sender == run_button_) return RequestRun();
    if (sender == add_button_) {
        SavePropertyValues();
        return ShowCaseDialog(kCaseAdd, RUNNER_TITLE_ADD);
    }
    if (sender == remove_button_) {
        RemoveTestCase();
        return;
    }
    if (sender == stop_button_) return run_.RequestStop();
    for (size_t i = 0; i < pane_rows_.size() && i < row_buttons_.size(); ++i) {
        if (!row_buttons_[i] || row_buttons_[i] != sender) continue;
        bool save = strcmp(pane_rows_[i].row.type, VD_CONTROL_TYPE_SAVE_BUTTON) == 0;
        return OnPropertyButton(pane_rows_[i], save ? 2 : 3);
    }
}

void RunnerPage::OnPropertyButton(const PaneRow& row, int kind) {
    std::string chosen = ChooseCaseFile(kind);
    if (chosen.size() > 259) chosen.resize(259);
    VdUiControl* target = host_.ui->FindRes(VD_RES_PROPERTY, nullptr, row.row.relate);
    host_.ui->SetResText(target, chosen.c_str(), int(chosen.size()), 0, 0);
    if (chosen.find('.') == std::string::npos) ShowMessage(texts_.Text(kTextFileWithoutDot), "WARN");
}

void RunnerPage::OnCaseSelected() {
    EmptyPropertyPane();
    store_.ReadSelectedCase(SelectedCaseName());
    BuildPropertyPane();
    const LibraryEntry* library = store_.InfoOf(store_.Selected().dllpath);
    if (!library) return;  // the previous stage and stop flag stay
    run_.SetSelectedStage(library->info.stage, library->info.stop_enable);
    run_.UpdateRunButton(run_.DeviceState());
    std::string tip = texts_.Text(kTextTipDate) + ": " + library->info.date + "\r\n" +
                      texts_.Text(kTextTipAuthor) + ": " + library->info.author + "\r\n" +
                      texts_.Text(kTextTipDescription) + ": " + library->info.description + "\r\n";
    if (CControlUI* row = case_list_->GetItemAt(case_list_->GetCurSel())) row->SetToolTip(tip.c_str());
}

void RunnerPage::EmptyPropertyPane() {
    if (host_.ui) host_.ui->GetPropertyLayout(1);
    pane_rows_.clear();
    row_buttons_.clear();
}

void RunnerPage::BuildPropertyPane() {
    run_.UpdateRunButton(run_.DeviceState());
    std::string name = SelectedCaseName();
    EmptyPropertyPane();
    if (!IsPlainComponent(name) || !IsPlainComponent(PlatformName())) return;
    std::string file = CaseIniPath(name);
    if (!FileExists(file)) return;
    int count = store_.ReadSectionList(file);
    for (int i = 0; i < count; ++i) {
        PaneRow entry{store_.Sections()[size_t(i)], store_.Rows()[size_t(i)]};
        const char* type = entry.row.type;
        CControlUI* button = nullptr;
        if (strcmp(type, VD_CONTROL_TYPE_EDIT) == 0) {
            host_.ui->AppendPropertyItem(entry.section.c_str(), entry.row.name, "", nullptr);
        } else if (strcmp(type, VD_CONTROL_TYPE_SAVE_BUTTON) == 0 ||
                   strcmp(type, VD_CONTROL_TYPE_OPEN_BUTTON) == 0) {
            bool save = strcmp(type, VD_CONTROL_TYPE_SAVE_BUTTON) == 0;
            host_.ui->AppendPropertyItem(
                entry.section.c_str(), "", entry.row.name,
                save ? "save_button_property_item.xml" : "open_button_property_item.xml");
            // Each button row is found by its own name (the skin's shared value name would make
            // every save button the first one).
            button = host_.ui->FindRes(VD_RES_PROPERTY, nullptr, entry.section.c_str());
        } else {
            continue;  // no row for another type
        }
        pane_rows_.push_back(entry);
        row_buttons_.push_back(button);
    }
    for (const PaneRow& entry : pane_rows_) {
        bool is_edit = strcmp(entry.row.type, VD_CONTROL_TYPE_EDIT) == 0;
        if (!is_edit && !entry.row.value[0]) continue;  // a button keeps its label
        VdUiControl* control = host_.ui->FindRes(VD_RES_PROPERTY, nullptr, entry.section.c_str());
        host_.ui->SetResText(control, entry.row.value, int(strlen(entry.row.value)), 0, 0);
    }
}

bool RunnerPage::CollectPropertyValues(std::vector<std::pair<std::string, std::string>>& values) const {
    for (const PaneRow& entry : pane_rows_) {
        if (strcmp(entry.row.type, VD_CONTROL_TYPE_EDIT) != 0) continue;
        VdUiControl* control = host_.ui->FindRes(VD_RES_PROPERTY, nullptr, entry.section.c_str());
        char text[260] = {0};
        if (host_.ui->GetResText(control, text, sizeof text) < 0) text[0] = 0;
        if (HasLineBreak(text)) {
            ShowMessage("属性值不能含有换行：" + entry.section, "警告");
            return false;
        }
        values.emplace_back(entry.section, text);
    }
    return true;
}

int RunnerPage::SavePropertyValues() {
    std::string name = SelectedCaseName();
    if (!IsPlainComponent(name) || !IsPlainComponent(PlatformName())) return 0;
    std::string file = CaseIniPath(name);
    if (!FileExists(file)) return 0;
    std::vector<std::pair<std::string, std::string>> values;
    if (!CollectPropertyValues(values)) return 0;
    for (const auto& [section, value] : values)
        vd_ini_write_string(section.c_str(), "value", value.c_str(), file.c_str());
    vd_ini_write_string("global", "PlatForm", PlatformName().c_str(), CaseStore::GlobalIni().c_str());
    return int(pane_rows_.size());
}

int RunnerPage::RemoveTestCase() {
    if (run_.Busy()) {
        run_.AppendRunLog(texts_.Text(kTextRunInProgress));
        return -1;
    }
    std::string name = SelectedCaseName();
    if (PlatformName().empty() || name.empty()) {
        ShowMessage("请选择需要移除的测试用例", "提示");
        return -1;
    }
    if (ShowMessage("确定删除测试用例？", "提示", MB_YESNO) != IDYES) return 0;
    store_.GetPluginInfo();
    TestCaseRecord record;
    record.section_name = name;
    record.platform = PlatformName();
    store_.ApplyCaseChange(kCaseRemove, record);
    pane_rows_.clear();
    row_buttons_.clear();
    RefreshCaseList(PlatformName());
    return 0;
}

void RunnerPage::RequestRun() {
    if (run_.Busy()) {
        run_.AppendRunLog(texts_.Text(kTextRunInProgress));
        return;
    }
    std::string name = SelectedCaseName();
    if (name.empty()) {
        ShowMessage(texts_.Text(kTextNoCaseSelected), "Tip");
        return;
    }
    const std::string& library = store_.Selected().dllpath;
    if (!IsPlainComponent(name) || !IsPlainComponent(PlatformName()) || !IsPlainComponent(library)) {
        ShowMessage(
            "名称无效，只能是一个文件名（不含路径、换行）：" + (IsPlainComponent(name) ? library : name),
            "警告");
        return;
    }
    RunRequest request;
    request.case_name = name;
    request.case_ini_path = CaseIniPath(name);
    request.library_path = CaseStore::PlatformFolder(PlatformName()) + library;
    if (CControlUI* edit = Find("main_firmware_edit")) request.firmware_path = edit->GetText();
    if (!CollectPropertyValues(request.property_values)) return;
    request.stop_enable = run_.SelectedStopFlag() != 0;
    request.platform = PlatformName();
    request.global_ini_path = CaseStore::GlobalIni();
    if (!run_.Start(std::move(request))) run_.AppendRunLog(texts_.Text(kTextRunInProgress));
}

}  // namespace runner
