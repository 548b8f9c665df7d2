// The viewer's Direct3D objects: the complete set is built or released in one call, and one frame
// is one clear, one quad through the pixel shader and one present.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include "viewer/shell/viewer_state.h"

namespace quorrals {

struct RendererState {
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* quad = nullptr;
    // The last set-up returned no text; only then are frames drawn and constants written.
    bool complete = false;
    // Present reported a lost device; drawing waits until the device can be made anew.
    bool lost = false;
};

extern RendererState rendererState;

// With create set: releases whatever set is left, then builds the complete set for the window at
// the client size of view and writes its constants; returns the text of the first failure, or
// null. With create clear: releases the set in reverse order of creation and returns null.
const char* SetupDirect3D(HWND window, bool create, const ViewerState& view);

// The device, while the set is complete and not lost; null otherwise.
IDirect3DDevice9* CompleteDevice();

// Draws the scene into the back buffer without presenting it; nothing without a complete set.
void DrawScene();

// DrawScene and Present; nothing without a complete set. A lost device marks the set lost.
void RenderFrame();

// Whether a lost device may be made anew (the display is available again).
bool LostDeviceRecoverable();

}  // namespace quorrals
