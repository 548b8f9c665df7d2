// A look at each finished OpenGL frame while it is still in the back buffer, just before it is
// swapped to the window: the front buffer cannot be read back, so tests see the frames here.
#pragma once

#include <windows.h>

namespace quorrals {

using SwapObserver = void (*)(HDC windowDc);

// None (the default) or a function called right before every swap of the OpenGL branch.
void SetSwapObserver(SwapObserver observer);

}  // namespace quorrals
