// The viewer's window procedure and the Direct3D life cycle it drives: created once at start-up,
// made anew on every resize, released at the end.
#pragma once

#include <windows.h>

#include "viewer/shell/viewer_state.h"

namespace quorrals {

extern ViewerState viewerState;

LRESULT CALLBACK ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The first set-up; from then on every WM_SIZE makes the set anew. Null on success.
const char* StartDirect3D(HWND window);
// Releases the set; later size messages leave Direct3D alone.
void StopDirect3D(HWND window);
// Releases the set and builds it again for the current client size; a 0 by 0 (minimised) client
// area gets no set until a later resize.
void RecreateDirect3D(HWND window);

}  // namespace quorrals
