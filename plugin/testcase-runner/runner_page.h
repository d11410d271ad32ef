#pragma once
// The runner's page: the resource tab "FuncExecute" of the main window with the case list, the
// property pane of the selected case, the run and stop buttons and the run log; its notify handler,
// its window-message hook, the case menu and the add/modify dialog. Everything here runs on the UI
// thread.
#include <string>
#include <vector>

#include "case_store.h"
#include "test_run.h"
#include "ui/kit.h"

namespace runner {

class MenuWnd;

// Private messages of the case menu, sent to the main window and seen by the page's hook.
enum : UINT { UM_TESTCASE_ADD = 1124, UM_TESTCASE_REMOVE = 1125, UM_TESTCASE_MODIFY = 1126 };

#define RUNNER_TITLE_ADD "增加测试用例"
#define RUNNER_TITLE_MODIFY "修改测试用例"

class RunnerPage {
  public:
    RunnerPage(const HostTables& host, const RunnerTexts& texts, CaseStore& store, TestRun& run);
    RunnerPage(const RunnerPage&) = delete;
    RunnerPage& operator=(const RunnerPage&) = delete;

    void SetUpPage();
    static int NotifyThunk(VdUiNotify* notification, void* user);
    static int MessageThunk(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled, void* user);
    int OnPageNotify(DuiLib::TNotifyUI& notification);
    int OnHostMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void RefreshCaseList(const std::string& platform);
    void BuildPropertyPane();
    int SavePropertyValues();
    int RemoveTestCase();
    void RequestRun();
    void ShowCaseDialog(int mode, const std::string& title);
    // The chosen path, or "" when the chooser was cancelled.
    std::string ChooseCaseFile(int kind);

    std::string SelectedCaseName() const;
    std::string PlatformName() const;
    CaseStore& Store() { return store_; }
    const RunnerTexts& Texts() const { return texts_; }
    HWND MainWindow() const;
    int DialogMode() const { return dialog_mode_; }
    const std::string& DialogTitle() const { return dialog_title_; }

  private:
    struct PaneRow {
        std::string section;
        tag_CONTROLINFO row;
    };
    DuiLib::CControlUI* Find(const char* name) const;
    void OnClick(DuiLib::CControlUI* sender);
    void OnCaseSelected();
    void OnPropertyButton(const PaneRow& row, int kind);
    void ShowMenuAtCursor();
    void EmptyPropertyPane();
    // The "edit" rows' values of the pane; false (with a message) when one holds a line break.
    bool CollectPropertyValues(std::vector<std::pair<std::string, std::string>>& values) const;
    std::string CaseIniPath(const std::string& case_name) const;

    HostTables host_;
    const RunnerTexts& texts_;
    CaseStore& store_;
    TestRun& run_;

    DuiLib::CListUI* case_list_ = nullptr;
    DuiLib::CButtonUI* run_button_ = nullptr;
    DuiLib::CButtonUI* stop_button_ = nullptr;
    DuiLib::CButtonUI* add_button_ = nullptr;
    DuiLib::CButtonUI* remove_button_ = nullptr;
    DuiLib::CComboUI* platform_combo_ = nullptr;
    MenuWnd* menu_ = nullptr;

    // The rows of the selected case as the pane shows them, and each button row's control.
    std::vector<PaneRow> pane_rows_;
    std::vector<DuiLib::CControlUI*> row_buttons_;

    int dialog_mode_ = 0;
    std::string dialog_title_;
    std::string last_filters_;  // the chooser's filter list, kept for a kind without its own
};

}  // namespace runner
