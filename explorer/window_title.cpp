#include "explorer/window_title.h"

namespace quorrals {

// Wine sends a new caption to the display only when the program next looks at its queue, so
// without this the title would never read "Quorral [Computing Level]" on screen. GetQueueStatus
// only asks: it handles no message and removes none. Asking about timers alone, it also leaves
// the input that comes meanwhile where it is, for the message loop to take in order.
void ShowTitle(HWND window, const char* title) {
    SetWindowTextA(window, title);
    GetQueueStatus(QS_TIMER);
}

}  // namespace quorrals
