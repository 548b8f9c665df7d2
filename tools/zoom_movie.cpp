#include "tools/zoom_movie.h"

#include <cmath>
#include <cstdio>

namespace {

// The end view's lower left corner once its height follows the start view's aspect ratio.
struct EndCorner {
    double x1;
    double y1;
    double ratio;  // end width over start width
};

EndCorner EndCornerOf(const ZoomMovie& movie) {
    const ViewBounds& s = movie.start;
    const ViewBounds& e = movie.end;
    const double ratio = (e.x2 - e.x1) / (s.x2 - s.x1);
    const double halfHeight = (s.y2 - s.y1) * ratio / 2.0;
    const double centreY = e.y1 + (e.y2 - e.y1) / 2.0;
    return {e.x1, centreY - halfHeight, ratio};
}

}  // namespace

std::string ZoomMovieProblem(const ZoomMovie& movie) {
    if (movie.frames < 2) return "a movie needs at least 2 frames";
    const double ratio = EndCornerOf(movie).ratio;
    if (!(ratio > 0.0) || !std::isfinite(ratio)) return "the end view must have a positive width";
    if (ratio == 1.0) return "the end view must be wider or narrower than the start view";
    return "";
}

double PowerOf(double base, std::uint32_t n) {
    double result = 1.0;
    double square = base;
    for (; n != 0; n >>= 1) {
        if (n & 1u) result = result * square;
        square = square * square;
    }
    return result;
}

double FrameFactor(double ratio, std::uint32_t steps) {
    // PowerOf is monotonic in q for q > 0 up to rounding, so bisection over [lo, hi] converges on
    // a neighbour of the exact root; 200 halvings exhaust the doubles between 1 and any ratio.
    double lo = ratio < 1.0 ? ratio : 1.0;
    double hi = ratio < 1.0 ? 1.0 : ratio;
    for (int i = 0; i < 200; ++i) {
        const double mid = lo + (hi - lo) / 2.0;
        if (mid == lo || mid == hi) break;
        if (PowerOf(mid, steps) < ratio) lo = mid; else hi = mid;
    }
    const double errorLo = std::fabs(PowerOf(lo, steps) - ratio);
    const double errorHi = std::fabs(PowerOf(hi, steps) - ratio);
    return errorLo <= errorHi ? lo : hi;
}

ViewBounds ZoomMovieFrame(const ZoomMovie& movie, std::uint32_t n) {
    // The formula would move the start view's bounds by a rounding error.
    if (n == 0) return movie.start;
    const EndCorner end = EndCornerOf(movie);
    const ViewBounds& s = movie.start;
    const double q = FrameFactor(end.ratio, movie.frames - 1);
    const double px = (end.x1 - end.ratio * s.x1) / (1.0 - end.ratio);
    const double py = (end.y1 - end.ratio * s.y1) / (1.0 - end.ratio);
    const double f = PowerOf(q, n);
    ViewBounds frame;
    frame.x1 = px + (s.x1 - px) * f;
    frame.x2 = px + (s.x2 - px) * f;
    frame.y1 = py + (s.y1 - py) * f;
    frame.y2 = py + (s.y2 - py) * f;
    return frame;
}

std::string MovieFrameName(std::uint32_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lu.png", static_cast<unsigned long>(n) + 1ul);
    return name;
}
