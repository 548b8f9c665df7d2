/*
 * Decides once a picture whether searching for cycles can pay, and reads out one pixel by mapping
 * it, running the escape loop and smoothing its count.
 */
#include "engine/escape.h"

#include <cmath>

#include "engine/mapping.h"
#include "engine/natural_log.h"
#include "engine/palette.h"

namespace quorrals {

EscapeParams PictureEscapeParams(EscapeParams params) {
    params.findCycles = true;
    if (params.usePoint) return params;
    EscapeParams criticalOrbit = params;
    criticalOrbit.detail = kCycleTestSteps;
    // Not a number counts as escaped: the test is false for it, as the loop's own test is.
    params.findCycles = IterateEscape(criticalOrbit, 0.0, 0.0).count == kCycleTestSteps;
    return params;
}

// Needs a modulus above 1, which escaped points have, being beyond 2. Squaring the modulus lowers
// the result by 1 and so cancels one more count: count 5 at modulus 4 and count 6 at modulus 16
// both give about 4.855.
double SmoothEscapeValue(std::uint32_t count, double re, double im) {
    double m = std::sqrt(re * re + im * im);
    double l = NaturalLog(NaturalLog(m));
    double s = kSmoothingOffset - l * kSmoothingFactor;
    return s + static_cast<double>(count);
}

PixelReadout ProbePixel(const ExplorerSettings& settings, std::uint16_t mx, std::uint16_t my) {
    ProbePoint point = ProbeMapping(settings, mx, my);
    EscapeResult result = IterateEscape(settings, point.x, point.y);

    PixelReadout readout{};
    readout.pixelX = mx;
    readout.pixelRow = point.row;
    readout.planeX = point.x;
    readout.planeY = point.y;
    // A point that leaves the bailout on the very last allowed step also has this count and reads
    // as inside.
    if (result.count == settings.detail) {
        readout.escapeValue = static_cast<double>(result.count);
        readout.colour = 0;
    } else {
        readout.escapeValue = SmoothEscapeValue(result.count, result.re, result.im);
        readout.colour = PaletteColour(readout.escapeValue);
    }
    return readout;
}

}  // namespace quorrals
