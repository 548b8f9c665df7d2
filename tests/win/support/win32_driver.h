// What every Windows-side test that drives a real window needs: the message loop run in the test's
// own thread, window and control texts, message boxes read and dismissed as they appear, and mouse
// buttons pressed through the system's input queue.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace quorrals {

// Handles what is queued until nothing is left, as a program's loop does: every message is first
// offered to the modeless dialog dialogForMessages for its keyboard navigation (none when null).
void PumpMessages(HWND dialogForMessages = nullptr);

std::string WindowText(HWND window);
std::string ControlText(HWND dialog, int control);

struct CaughtBox {
    std::string caption;
    std::string text;
    HWND owner;
    UINT buttons;  // the one button shown (IDOK: only an OK button), 0xFFFF for several
};

// While alive, every message box of this thread is read and dismissed with OK as it activates. A
// program's own dialog has the same window class as a box: the handle that *notABox holds when a
// box activates (a dialog made after the catcher, say) is not taken for one.
class MessageBoxCatcher {
public:
    explicit MessageBoxCatcher(const HWND* notABox = nullptr);
    ~MessageBoxCatcher();
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    std::vector<CaughtBox> boxes;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    bool IsMessageBox(HWND window) const;
    const HWND* notABox_;
    HHOOK hook_;
};

// Mouse buttons pressed or released (MOUSEEVENTF_* flags) where the cursor is, through SendInput.
void SendButtons(DWORD flags);

}  // namespace quorrals
