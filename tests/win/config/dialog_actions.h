// What both configuration window programs do to the window and check of its owner, whether the
// owner is the running explorer or a stand-in.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "explorer/runtime_state.h"

namespace quorrals {

// A push button clicked: its command reaches the dialog procedure at once.
inline void Press(HWND dialog, int button) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

// The owner's client area is width x height, its top-left corner stayed where it was before, and
// the settings hold the new size.
inline void ExpectResizedInPlace(HWND owner, const RECT& before, int width, int height) {
    RECT client;
    GetClientRect(owner, &client);
    EXPECT_EQ(client.right, width);
    EXPECT_EQ(client.bottom, height);
    RECT after;
    GetWindowRect(owner, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(explorerSettings.width, width);
    EXPECT_EQ(explorerSettings.height, height);
}

}  // namespace quorrals
