// The move of the explorer to a new view, animated from the old picture to the new one.
#pragma once

#include <windows.h>

#include <cstdint>

namespace quorrals {

// Stores the new bounds (left, right, bottom, top), shows them in the configuration window,
// computes the new picture and, with animation enabled, plays frames transition frames from the
// old picture to it before presenting it.
void AnimateToView(double nx1, double nx2, double ny1, double ny2, HWND window,
                   std::uint32_t frames);

}  // namespace quorrals
