#pragma once
// The case menu: a popup window with the items "menu_Add", "menu_Delete" and "menu_Revise", which
// ask the page (through the main window) to add, remove or modify a case.
#include "ui/kit.h"

namespace runner {

class RunnerPage;

class MenuWnd : public DuiLib::WindowImplBase {
  public:
    explicit MenuWnd(RunnerPage& page) : page_(page) {}
    // Shows the menu with its top-left corner at a point of the screen.
    void ShowAt(POINT screen);
    void Notify(DuiLib::TNotifyUI& msg) override;

  protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return "MenuWnd"; }
    UINT GetClassStyle() const override { return 11; }
    // The folder skins are read from now: building the menu must not move it for other windows.
    DuiLib::CDuiString GetSkinFolder() override { return DuiLib::CPaintManagerUI::GetResourcePath(); }
    DuiLib::CDuiString GetSkinFile() override { return "toolmenu.xml"; }
    void OnFinalMessage(HWND hWnd) override;

  private:
    RunnerPage& page_;
};

}  // namespace runner
