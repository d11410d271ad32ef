#pragma once
// The unattended run of scripts/run.sh on a machine without a display: with VD_SCREENSHOT set to
// a PNG path, the program connects the device it lists, waits for its state, saves the main window
// as that PNG and ends.
namespace vardodebug {

class CVardoMainWnd;

bool ScreenshotRequested();
// Answers the exit code: 0 when the picture was saved, 1 otherwise.
int RunForScreenshot(CVardoMainWnd* window);

}  // namespace vardodebug
