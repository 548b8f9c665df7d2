// What the explorer does when OpenGL cannot be set up for its window.
#pragma once

#include <windows.h>

namespace quorrals {

// Switches the engine to GDI and tells the user so, in a message box owned by the window.
void FallBackToGdi(HWND owner);

}  // namespace quorrals
