// Start-up, message loop and shut-down of the explorer, in the order the program runs them.
#pragma once

#include <windows.h>

namespace quorrals {

// Registers the window class, creates the hidden main window, sets up the engine (OpenGL, or GDI
// with a message when OpenGL fails), creates the first render target and shows the window, whose
// first WM_SIZE computes and presents the first picture. False, with nothing left registered,
// when the class or the window cannot be made.
[[nodiscard]] bool StartExplorer(HINSTANCE instance);

// Until WM_QUIT; every message is offered to the configuration window first.
void RunMessageLoop();

// Destroys the current render target under the engine in force and unregisters the class.
void StopExplorer(HINSTANCE instance);

// The whole run; the exit code is always 0.
int RunExplorer(HINSTANCE instance);

}  // namespace quorrals
