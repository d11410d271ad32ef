#pragma once
// The program's start-up, in order: single instance, the log module, the module table, the main
// window and its message loop.
#include <string>

namespace vardodebug {

class CVardoMainWnd;

enum { kSingleInstanceTries = 6, kSingleInstancePauseMs = 100 };
#define VD_SINGLE_INSTANCE_NAME "vd_vardodebug"
#define VD_MAIN_WINDOW_CLASS "vardodebug"

// The whole program; answers its exit code.
int RunVardoDebug();

// A copy of the program already runs: hand over to it. True when this process must end, with
// *exitCode 0 (the running copy's window was raised) or -1 (none found after six lookups: the
// warning box was shown).
bool HandOverToRunningCopy(int* exitCode);

// Loads the log module and the nine core modules. False, after the box that names the module,
// when one cannot be loaded or gives no table: the program then ends before any table is called.
bool LoadProgramModules();

// Creates, centres and shows the main window (its initialisation starts every module). NULL when
// the window cannot be made or its initialisation stopped (the window is gone then).
CVardoMainWnd* CreateMainWindow();

}  // namespace vardodebug
