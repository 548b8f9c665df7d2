/*
 * Turns view bounds, pixel read-outs, colours and constants into display text. Each function works
 * from its arguments alone and keeps no state. Real numbers go through the general formatters,
 * while pixel coordinates and colour channels share UnsignedText.
 */
#include "config/readout_text.h"

#include <charconv>

#include "config/number_format.h"
#include "config/readout_digits.h"

namespace quorrals {

namespace {

// "+" before a positive part; a negative one brings its own "-".
std::string SignedPart(double value) {
    std::string text = value > 0 ? "+" : "";
    return text + FormatGeneral(value, kConstantDigits);
}

}  // namespace

// A span of 3 gives 0, a span of 0.03 gives 9900, and a span of 6 gives -50.
double ZoomOf(double x1, double x2) {
    double span = x2 - x1;
    double ratio = 300.0 / span;
    return ratio - 100.0;
}

std::string ZoomText(double x1, double x2) { return FormatGeneral(ZoomOf(x1, x2), kBoundsDigits); }

std::string PixelCoordinateText(const PixelReadout& readout) {
    return UnsignedText(readout.pixelX) + ", " + UnsignedText(readout.pixelRow);
}

std::string SpaceCoordinateText(const PixelReadout& readout) {
    return FormatShortGeneral(readout.planeX) + ", " + FormatShortGeneral(readout.planeY);
}

std::string EscapeValueText(const PixelReadout& readout) {
    return FormatGeneral(readout.escapeValue, kBoundsDigits);
}

std::string ColourText(std::uint32_t colour) {
    char hex[9];
    std::to_chars_result end = std::to_chars(hex, hex + sizeof hex, colour, 16);
    std::string digits(hex, end.ptr);
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The conversion drops leading zeros, so 0x000000FF arrives as "FF" and is padded to "0000FF";
    // a nonzero top byte leaves seven or eight digits.
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return "R(" + UnsignedText((colour >> 16) & 0xFFu) + "), G(" + UnsignedText((colour >> 8) & 0xFFu) +
           "), B(" + UnsignedText(colour & 0xFFu) + ") #" + digits;
}

std::string FormulaLabelText(bool usePoint, double constantReal, double constantImag) {
    std::string label = "F(z)=z^2";
    if (usePoint) label += "+C";
    if (constantReal != 0) label += SignedPart(constantReal);
    if (constantImag != 0) label += SignedPart(constantImag) + "i";
    return label;
}

std::string UnsignedText(std::uint32_t value) {
    // The largest value, 4294967295, has ten digits, so the conversion cannot run out of room. It
    // writes no terminator, hence the end pointer below.
    char text[11];
    std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

}  // namespace quorrals
