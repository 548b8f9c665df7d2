/*
 * Reads one pixel and sets the result out as labelled text, with the view's bounds and zoom before
 * it and the formula after it. The wording of the values is left to the config helpers, while the
 * labels and their order are fixed here.
 */
#include "renderer/probe_report.h"

#include "config/number_format.h"
#include "config/readout_digits.h"
#include "config/readout_text.h"
#include "engine/escape.h"

namespace quorrals {

namespace {

// Appends to the caller's string and ends with a newline, so the last line of the report has one
// too.
void AddLine(std::string& report, const char* label, const std::string& text) {
    report += label;
    report += ' ';
    report += text;
    report += '\n';
}

}  // namespace

std::string ProbeReport(const ExplorerSettings& settings, std::uint16_t mx, std::uint16_t my) {
    const ViewBounds& b = settings.bounds;
    const PixelReadout readout = ProbePixel(settings, mx, my);
    std::string report;
    AddLine(report, "X1:", FormatGeneral(b.x1, kBoundsDigits));
    AddLine(report, "X2:", FormatGeneral(b.x2, kBoundsDigits));
    AddLine(report, "Y1:", FormatGeneral(b.y1, kBoundsDigits));
    AddLine(report, "Y2:", FormatGeneral(b.y2, kBoundsDigits));
    AddLine(report, "Zoom:", ZoomText(b.x1, b.x2));
    AddLine(report, "Pixel Coordinate:", PixelCoordinateText(readout));
    AddLine(report, "Space Coordinate:", SpaceCoordinateText(readout));
    AddLine(report, "Escape Value:", EscapeValueText(readout));
    AddLine(report, "Color:", ColourText(readout.colour));
    AddLine(report, "Formula:", FormulaLabelText(settings.usePoint, settings.constantReal, settings.constantImag));
    return report;
}

}  // namespace quorrals
