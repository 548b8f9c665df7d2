// Start-up, the polling main loop with the continuous zoom, and the end of the viewer.
#pragma once

#include <windows.h>

#include "viewer/shell/frame_rate_meter.h"

namespace quorrals {

// Everything from registering the window class to the end of the main loop; null when the
// viewer ran, else the text of the start-up failure.
const char* RunViewer(HINSTANCE instance);

[[nodiscard]] bool RegisterViewerClass(HINSTANCE instance);
// The hidden window with a client area of the size in viewerState.
HWND CreateViewerWindow(HINSTANCE instance);
// Reads both buttons once and drops the answer. The low bit of a button's key state reports a press
// since anyone last asked, so a click made in another program before the viewer started would
// otherwise zoom its first pass; a button really held down still counts on the next pass.
void ForgetEarlierButtonPresses();
// One pass of the main loop: at most one message, then one zoom step while a button is held over
// the client area. False once the quit message arrived.
bool ViewerLoopPass(HWND window, FrameRateMeter& meter);

}  // namespace quorrals
