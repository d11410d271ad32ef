#pragma once
// The add/modify dialog of a case: the case name, the library file and the property file; OK
// applies the change to the store and keeps the dialog open, cancel or the window's close ends it.
#include <string>

#include "case_store.h"
#include "ui/kit.h"

struct CompressInterface;  // vdcompress/compress.h

namespace runner {

class RunnerPage;

class CPropertyWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
  public:
    explicit CPropertyWnd(RunnerPage& page) : page_(page) {}
    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::CPaintManagerUI* GetPaintManager() { return &paint_manager_; }
    // Loads the compression module and calls its InitCompress; 0, or -1 (with a message).
    int LoadPlugins(const std::string& path);

  protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return "UIMainFrame"; }
    UINT GetClassStyle() const override { return 11; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;

  private:
    void InitWindow();
    DuiLib::CControlUI* Find(const char* name) { return paint_manager_.FindControl(name); }
    void SetEditText(const char* name, const std::string& text);
    std::string EditText(const char* name);

    RunnerPage& page_;
    DuiLib::CPaintManagerUI paint_manager_;
    CaseFields opened_case_;  // the case read from config/global.ini when the dialog opened
    void* compress_module_ = nullptr;
    const CompressInterface* compress_ = nullptr;
    int compress_answer_ = 0;
};

}  // namespace runner
