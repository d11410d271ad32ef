#pragma once
// CHelpInfoWnd: the about box, shown modally on its caller's stack.
#include "ui/kit.h"

namespace vardodebug {

class CHelpInfoWnd : public DuiLib::WindowImplBase {
  public:
    CHelpInfoWnd() = default;
    ~CHelpInfoWnd() override = default;

    // The title shown in "pltitle".
    static DuiLib::CDuiString TitleText();

  protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return "MyAppWnd"; }
    DuiLib::CDuiString GetSkinFolder() override { return "skin/"; }
    DuiLib::CDuiString GetSkinFile() override { return "vd_info.xml"; }
    void OnFinalMessage(HWND hWnd) override { WindowImplBase::OnFinalMessage(hWnd); }  // lives on the stack
    void InitWindow() override;
    // Enter closes the box, as Esc does.
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;
    void Notify(DuiLib::TNotifyUI& msg) override;

  private:
    DuiLib::CButtonUI* m_checkButton = nullptr;
    DuiLib::CButtonUI* m_closeButton = nullptr;
    DuiLib::CWndShadow m_shadow;
};

}  // namespace vardodebug
