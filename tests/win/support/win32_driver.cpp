/*
 * Pumps the calling thread's queue, reads window texts into fixed buffers, injects mouse input,
 * and answers message boxes from a hook on window activation. The hook procedure is static and
 * finds its catcher through one pointer, which the constructor sets and the destructor clears, so
 * the lifetimes of two catchers must not overlap. Boxes are recorded in the order they activate.
 */
#include "tests/win/support/win32_driver.h"

#include <gtest/gtest.h>

namespace quorrals {

namespace {

MessageBoxCatcher* activeCatcher = nullptr;

}  // namespace

void PumpMessages(HWND dialogForMessages) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A message the dialog has handled is already processed; dispatching it again would
        // deliver it twice.
        if (dialogForMessages != nullptr && IsDialogMessageA(dialogForMessages, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

std::string WindowText(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ControlText(HWND dialog, int control) {
    char text[256] = {};
    GetDlgItemTextA(dialog, control, text, sizeof text);
    return text;
}

MessageBoxCatcher::MessageBoxCatcher(const HWND* notABox) : notABox_(notABox) {
    activeCatcher = this;
    hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

MessageBoxCatcher::~MessageBoxCatcher() {
    UnhookWindowsHookEx(hook_);
    activeCatcher = nullptr;
}

bool MessageBoxCatcher::IsMessageBox(HWND window) const {
    char className[16] = {};
    if (GetClassNameA(window, className, sizeof className) == 0) return false;
    return std::string(className) == "#32770" && (notABox_ == nullptr || window != *notABox_);
}

LRESULT CALLBACK MessageBoxCatcher::Hook(int code, WPARAM wParam, LPARAM lParam) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && activeCatcher != nullptr && activeCatcher->IsMessageBox(window)) {
        UINT buttons = 0;
        for (int id : {IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE}) {
            HWND button = GetDlgItem(window, id);
            const bool shown =
                button != nullptr && (GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE) != 0;
            // The first visible button stores its id, a second one replaces it for good: with Yes
            // and No shown, buttons goes 0, 6, 0xFFFF.
            if (shown) buttons = buttons == 0 ? id : 0xFFFF;
        }
        activeCatcher->boxes.push_back({WindowText(window), ControlText(window, 0xFFFF),
                                        GetWindow(window, GW_OWNER), buttons});
        // Posted, not sent: the box is still being activated inside this hook, and its own message
        // loop takes the command afterwards.
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void SendButtons(DWORD flags) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
}

}  // namespace quorrals
