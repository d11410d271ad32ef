#pragma once
// Driving the runner's modal windows from a test: the add/modify dialog while its modal loop runs,
// and the case menu, found by their window classes. They may live in the runner module loaded by
// the plug-in manager, so they are reached through the kit's window object of their window.
#include <functional>
#include <string>

#include "case_dialog.h"
#include "ui/kit.h"

namespace runnertest {

// Arms a timer that, once the add/modify dialog is open, runs `fill` on it, closes it and sets
// *done. The dialog opens inside a call that only returns when it is closed.
void DriveDialog(std::function<void(runner::CPropertyWnd&)> fill, bool* done);
// A click notification of the dialog's control `name` (a test failure when it is missing).
void Click(runner::CPropertyWnd& dialog, const char* name);
// The add dialog filled as a user would: the case name typed, the library and the property file
// taken from the file chooser (two scripted paths, in that order), then OK.
void DriveAddDialog(const std::string& case_name, bool* done);
// The modify dialog, which shows `library` as the case's library, given a new case name, then OK.
void DriveRenameDialog(const std::string& library, const std::string& new_name, bool* done);
// The paint manager of the case menu's window, or NULL when it was not made.
DuiLib::CPaintManagerUI* CaseMenu(HWND* window = nullptr);

}  // namespace runnertest
