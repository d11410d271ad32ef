#pragma once
// The on-screen presentation of kit windows: SDL2 windows painted from the paint managers' cairo
// surfaces, with native input turned into window messages. SDL's video driver is chosen as SDL
// does (SDL_VIDEODRIVER=offscreen runs without a display). Without it, windows stay off screen
// and still render into their surfaces.
#include "ui/base.h"

namespace DuiLib {

// Installs the screen on the calling thread (the UI thread), before windows are created.
// Answers false (and installs nothing) when SDL video cannot start.
bool InstallScreenBackend();
// Removes it again (the windows' native windows close).
void UninstallScreenBackend();
bool IsScreenBackendInstalled();
// The name of SDL's video driver in use ("" when not installed).
const char* GetScreenDriverName();

// Called by the paint manager after it painted: shows the surface in the window's native window.
void PresentOnScreen(HWND hWnd, void* cairoSurface, const RECT& rcPainted);

}  // namespace DuiLib
