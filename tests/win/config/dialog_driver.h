// Drives the configuration window the way a user does, through the explorer's message loop, for a
// program that runs the window without the explorer; the shared driver supplies the rest.
#pragma once

#include <windows.h>

#include "tests/win/config/dialog_actions.h"
#include "tests/win/support/explorer_messages.h"

namespace quorrals {

// A key pressed in the control that has the focus, through the dialog's keyboard handling.
inline void PressKey(HWND dialog, WPARAM key) {
    HWND focus = GetFocus();
    PostMessageA(focus != nullptr ? focus : dialog, WM_KEYDOWN, key, 1);
    PostMessageA(focus != nullptr ? focus : dialog, WM_KEYUP, key, 0xC0000001);
    PumpExplorerMessages();
}

}  // namespace quorrals
