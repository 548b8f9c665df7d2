// The views of a zoom movie that ends beyond double precision: each frame a centre and a radius as
// decimal text, so that a frame is the still that `--center RE,IM --radius R` of the same texts
// gives, and every build computes the same texts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/view_bounds.h"

namespace quorrals {

struct DeepZoomMovie {
    // The first frame is the centre of this view with half its height as the radius.
    ViewBounds start;
    // The last frame, as given.
    std::string endRe;
    std::string endIm;
    std::string endRadius;
    std::uint32_t frames = 0;  // at least 2
    std::uint32_t height = 0;  // the picture's, which decides how many digits a frame keeps
    // Fraction bits of the deepest frame's fixed point (the end view's precision).
    int fractionBits = 0;
    double ease = 0.0;  // as for ZoomMovie
};

// A view as the command line gives it.
struct CentreAndRadius {
    std::string re;
    std::string im;
    std::string radius;
};

// Why the movie cannot be made (the end view is no smaller than the start, the start view lies
// beyond 2^61, a text is not a number), or empty.
std::string DeepZoomProblem(const DeepZoomMovie& movie);

// Frame n, 0 <= n < frames. With the start's centre s and half height h, the end's centre e
// (read at the movie's precision) and radius r, the scale of frame n is
//   k_n = q^n,   q the number with an exponent of its own whose power q^(frames - 1) lies nearest
//               r / h (bisection over such numbers, powers by multiplication alone),
// or with ease the eased scale of ZoomMovieFrame, and the frame's view is
//   radius = h k_n,   centre = e + (s - e) (k_n - K) / (1 - K),   K = k_(frames - 1),
// the zoom about the fixed point (e - K s) / (1 - K) by one factor a frame. The offset (s - e) w
// is formed with a 53-bit mantissa and an exponent of its own, then added to e in fixed point.
// Each part is written in decimal, truncated 20 digits below the frame's pixel (radius / height);
// the radius with 20 significant digits in scientific form. Frame 0 is the start's centre and half
// height with all their digits, exactly; the last frame is the end view's texts as given.
CentreAndRadius DeepZoomFrame(const DeepZoomMovie& movie, std::uint32_t n);

// The zoom's fixed point, e + (s - e) (0 - K) / (1 - K) formed as the frames' centres are, as
// "RE,IM" with the digits below the point that the movie's precision reads in full
// (DeepReferenceDigits): the reference every deep frame follows, so that one orbit serves them all.
std::string DeepZoomReference(const DeepZoomMovie& movie);

}  // namespace quorrals
