// Takes settings that passed the checks of OK and Apply into the running explorer.
#pragma once

#include <cstdint>

namespace quorrals {

// Stores the values, switches the engine when another one is asked for, resizes the main window
// to a client area of width x height when that differs, and brings the picture up to date.
void ApplySettings(double x1, double x2, double y1, double y2, std::int32_t width,
                   std::int32_t height, std::uint32_t detail, bool animationEnabled, bool usePoint,
                   double constantReal, double constantImag, bool openGl);

}  // namespace quorrals
