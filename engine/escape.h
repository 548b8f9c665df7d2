// The mathematics of one point: the escape iteration of z -> z^2 + c, its smooth escape value and
// the read-out of the pixel under the mouse.
#pragma once

#include <cstdint>

#include "engine/settings.h"

namespace quorrals {

inline constexpr double kBailout = 4.0;
// The 14-digit constants the colours were tuned with, deliberately not ln(ln 4) and 1/ln 2.
inline constexpr double kSmoothingOffset = 0.32663425997828;
inline constexpr double kSmoothingFactor = 1.4426950408889538;

struct EscapeResult {
    std::uint32_t count;
    double re;
    double im;
};

// The part of the settings the iteration reads.
struct EscapeParams {
    bool usePoint;
    double constantReal;
    double constantImag;
    std::uint32_t detail;
    // For a Julia set (usePoint clear): whether the kernels compare states to cut periodic orbits
    // short. Either way they give the reference loop's results; the comparison only costs time
    // where no orbit can repeat. A view of the plane always compares.
    bool findCycles = true;
};

inline EscapeParams EscapeParamsOf(const ExplorerSettings& settings) {
    return {settings.usePoint, settings.constantReal, settings.constantImag, settings.detail, true};
}

// The parameters, with findCycles cleared where no orbit of the picture can settle on a cycle: a
// Julia set whose orbit of 0 escapes. Every attracting or parabolic cycle of z^2 + c attracts the
// orbit of 0, so there is none; each point escapes or lies on the Julia set itself, a dust of
// repelling points that rounding never stays on. Iterates that one orbit (up to
// kCycleTestSteps steps), so it is made once a picture.
EscapeParams PictureEscapeParams(EscapeParams params);

// How far the orbit of 0 is followed: an orbit still inside after so many steps keeps the search.
inline constexpr std::uint32_t kCycleTestSteps = 4096;

// The reference loop. The square of the imaginary part computed for one test is reused by the
// next step; a point outside the bailout at the start performs no step at all.
inline EscapeResult IterateEscape(const EscapeParams& params, double x, double y) {
    double re = x;
    double im = y;
    double cRe = (params.usePoint ? x : 0.0) + params.constantReal;
    double cIm = (params.usePoint ? y : 0.0) + params.constantImag;
    double sq = im * im;
    if (!(re * re + sq <= kBailout)) return {0, re, im};
    std::uint32_t i = 0;
    while (i < params.detail) {
        double newRe = (re * re - sq) + cRe;
        double newIm = (im * re) * 2.0 + cIm;
        re = newRe;
        im = newIm;
        ++i;
        sq = im * im;
        if (!(re * re + sq <= kBailout)) break;
    }
    return {i, re, im};
}

inline EscapeResult IterateEscape(const ExplorerSettings& settings, double x, double y) {
    return IterateEscape(EscapeParamsOf(settings), x, y);
}

// Fractional escape count of an escaped point: grows by about 1 per iteration.
double SmoothEscapeValue(std::uint32_t count, double re, double im);

struct PixelReadout {
    std::uint32_t pixelX;
    std::uint32_t pixelRow;  // counted from the bottom row of the picture
    double planeX;
    double planeY;
    double escapeValue;   // the smooth escape value, or the count for an inside point
    std::uint32_t colour;  // 0x00RRGGBB whatever the engine
};

// What the configuration window shows for the mouse at client pixel (mx, my).
PixelReadout ProbePixel(const ExplorerSettings& settings, std::uint16_t mx, std::uint16_t my);

}  // namespace quorrals
