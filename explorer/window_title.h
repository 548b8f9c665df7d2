// The main window's title as the user sees it while a picture is computed.
#pragma once

#include <windows.h>

namespace quorrals {

// Sets the title and has it reach the screen now, without handling or removing any message.
void ShowTitle(HWND window, const char* title);

}  // namespace quorrals
