// The views of a zoom movie: from a start view to an end view, zooming about one fixed point by the
// same factor every frame. Each frame's bounds come from a closed formula, so any frame can be
// rendered on its own and comes out the same on every build.
#pragma once

#include <cstdint>
#include <string>

#include "engine/settings.h"

namespace quorrals {

struct ZoomMovie {
    ViewBounds start;
    // The end view's centre and width; its height follows the start view's aspect ratio.
    ViewBounds end;
    std::uint32_t frames;  // at least 2
    // The share of the frames, at each end, over which the zoom's speed rises from 0 and falls to
    // it again (0 < ease <= 0.5); 0 keeps one factor every frame.
    double ease = 0.0;
};

// How far the eased movie has come at t = n / (frames - 1), from 0 to 1: the speed rises evenly
// over the first share `ease` of the movie, holds, and falls evenly over the last.
double EasedProgress(double t, double ease);

// Why a movie cannot be made between these views (equal widths, no frames), or empty.
[[nodiscard]] std::string ZoomMovieProblem(const ZoomMovie& movie);

// The bounds of frame n, 0 <= n < frames: frame 0 is the start view itself; for the others, with
// the width ratio Q = (end.x2 - end.x1) / (start.x2 - start.x1), the per-frame factor q = Q^(1 / (frames - 1)) and the fixed point
// px = (ex1 - Q * start.x1) / (1 - Q), py = (ey1 - Q * start.y1) / (1 - Q), where (ex1, ey1) is the
// lower left corner of the end view with the start's aspect ratio, frame n spans
//   x1 = px + (start.x1 - px) * s, x2 = px + (start.x2 - px) * s,
//   y1 = py + (start.y1 - py) * s, y2 = py + (start.y2 - py) * s,   s = q^n,
// each evaluated in double in that order; q^n and the root are formed by multiplications alone
// (PowerOf, FrameFactor), so no library function decides a bit. Where the widths are so close
// that the fixed point lies beyond 64 times the size of the views' numbers, it would hold none of
// their digits: each bound then glides on a straight line from the start to the end view,
// start (1 - t) + end t with t = n / (frames - 1), ending on the end view exactly.
// With ease, the zoom's progress f = EasedProgress(t, ease) takes the place of t: the scale is
// q'^m with q' = Q^(1 / M) (FrameFactor), M = 4096 (frames - 1) (less where that passes 2^32)
// and m = f M rounded to the nearest
// whole number, again by multiplications alone; and the glide's t becomes f.
ViewBounds ZoomMovieFrame(const ZoomMovie& movie, std::uint32_t n);

// The steps of scale an eased movie is measured in: 4096 a frame, fewer where the movie's frames
// would count more than 2^32 - 1 of them; frames >= 2.
std::uint32_t EaseSteps(std::uint32_t frames);

// base^n by binary powering, the factors multiplied in a fixed order.
double PowerOf(double base, std::uint32_t n);

// The q > 0 with PowerOf(q, steps) closest to ratio, found by bisection over the doubles between 1
// and ratio; steps >= 1.
double FrameFactor(double ratio, std::uint32_t steps);

// "frame-000001.png" for frame 0: six digits at least, numbered from 1.
std::string MovieFrameName(std::uint32_t n);

}  // namespace quorrals
