// The window procedure of the explorer's main window: the one place where input and window events
// enter the program.
#pragma once

#include <windows.h>

namespace quorrals {

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quorrals
