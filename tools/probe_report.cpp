/*
 * Builds the text report on one pixel of a view: the bounds and zoom, then what a single probe of
 * that pixel found, then the formula.
 */
#include "tools/probe_report.h"

#include "config/number_format.h"
#include "config/readout_text.h"
#include "engine/escape.h"

namespace {

constexpr int kBoundsDigits = 15;

// The newline added here also ends the last line of the report.
std::string Line(const char* label, const std::string& text) { return std::string(label) + " " + text + "\n"; }

}  // namespace

std::string ProbeReport(const ExplorerSettings& settings, std::uint16_t mx, std::uint16_t my) {
    const ViewBounds& b = settings.bounds;
    // Probed once, so the coordinates, escape value and colour below all describe the same sample.
    const PixelReadout readout = ProbePixel(settings, mx, my);
    return Line("X1:", FormatGeneral(b.x1, kBoundsDigits)) + Line("X2:", FormatGeneral(b.x2, kBoundsDigits)) +
           Line("Y1:", FormatGeneral(b.y1, kBoundsDigits)) + Line("Y2:", FormatGeneral(b.y2, kBoundsDigits)) +
           Line("Zoom:", ZoomText(b.x1, b.x2)) + Line("Pixel Coordinate:", PixelCoordinateText(readout)) +
           Line("Space Coordinate:", SpaceCoordinateText(readout)) +
           Line("Escape Value:", EscapeValueText(readout)) + Line("Color:", ColourText(readout.colour)) +
           Line("Formula:", FormulaLabelText(settings.usePoint, settings.constantReal, settings.constantImag));
}
