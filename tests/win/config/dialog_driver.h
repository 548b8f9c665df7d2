// Helpers that drive the configuration window the way the explorer's message loop and a user do,
// and catch the message boxes it raises, for a program that runs without the explorer (one that
// runs it has the same in tests/win/explorer/explorer_driver.h).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "explorer/runtime_state.h"
#include "tests/win/config/dialog_actions.h"

// Handles what is queued as the explorer's loop does: the configuration window first.
inline void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (IsDialogMessageA(explorerRuntime.dialogForMessages, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

inline std::string ControlText(HWND dialog, int control) {
    char text[256] = {};
    GetDlgItemTextA(dialog, control, text, sizeof text);
    return text;
}

inline std::string WindowText(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A key pressed in the control that has the focus, through the dialog's keyboard handling.
inline void PressKey(HWND dialog, WPARAM key) {
    HWND focus = GetFocus();
    PostMessageA(focus != nullptr ? focus : dialog, WM_KEYDOWN, key, 1);
    PostMessageA(focus != nullptr ? focus : dialog, WM_KEYUP, key, 0xC0000001);
    PumpMessages();
}

struct CaughtBox {
    std::string caption;
    std::string text;
    HWND owner;
    bool onlyOk;  // an OK button and no other
};

// While alive, every message box of this thread is read and dismissed with OK as it activates.
// The configuration window has the same window class, so it is told apart by its handle.
class MessageBoxCatcher {
public:
    MessageBoxCatcher() {
        active_ = this;
        hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    }
    ~MessageBoxCatcher() {
        UnhookWindowsHookEx(hook_);
        active_ = nullptr;
    }
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    std::vector<CaughtBox> boxes;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_ACTIVATE && active_ != nullptr && IsMessageBox(window)) {
            bool onlyOk = GetDlgItem(window, IDOK) != nullptr && GetDlgItem(window, IDCANCEL) == nullptr &&
                          GetDlgItem(window, IDYES) == nullptr && GetDlgItem(window, IDNO) == nullptr;
            active_->boxes.push_back({WindowText(window), ControlText(window, 0xFFFF),
                                      GetWindow(window, GW_OWNER), onlyOk});
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static bool IsMessageBox(HWND window) {
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        return std::string(className) == "#32770" && window != explorerRuntime.configWindow;
    }

    static inline MessageBoxCatcher* active_ = nullptr;
    HHOOK hook_ = nullptr;
};
