#pragma once
// The unattended run of scripts/run.sh on a machine without a display: with VD_SCREENSHOT set to
// a PNG path, the program connects the device it lists, waits for its state, saves the main window
// as that PNG; with VD_SCREENSHOT_READFLASH set too, it then runs the ready case "ReadFlash" from
// the test-case runner's page (the device switched from FEL to FES by the runner), waits for the
// hex tab to fill and saves the window again as that second PNG; then it ends.
namespace vardodebug {

class CVardoMainWnd;

bool ScreenshotRequested();
// Answers the exit code: 0 when every picture asked for was saved, 1 otherwise.
int RunForScreenshot(CVardoMainWnd* window);

}  // namespace vardodebug
