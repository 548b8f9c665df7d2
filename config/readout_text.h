// The texts of the configuration window's read-outs: zoom, pixel information and formula label.
#pragma once

#include <cstdint>
#include <string>

#include "engine/escape.h"

namespace quorrals {

// Magnification in per cent beyond a view three units wide: 300 / (x2 - x1) - 100.
double ZoomOf(double x1, double x2);
std::string ZoomText(double x1, double x2);

// "300, 199": the mouse column and the picture row counted from the bottom.
std::string PixelCoordinateText(const PixelReadout& readout);
// "-0.5, -0.005": the point of the plane in the short general format.
std::string SpaceCoordinateText(const PixelReadout& readout);
// The smooth escape value with 15 significant digits.
std::string EscapeValueText(const PixelReadout& readout);
// "R(255), G(128), B(0) #FF8000" for the display-order word 0x00FF8000.
std::string ColourText(std::uint32_t colour);

// "F(z)=z^2", "+C" when every point supplies its own c, then each nonzero part of the constant
// with 8 significant digits: "F(z)=z^2+C-0.75+0.1i".
std::string FormulaLabelText(bool usePoint, double constantReal, double constantImag);

// Plain unsigned decimal, as the size and detail fields show their values.
std::string UnsignedText(std::uint32_t value);

}  // namespace quorrals
