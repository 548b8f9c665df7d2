#include "renderer/movie/zoom_movie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorrals {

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

// The end view with the start view's aspect ratio: the end view itself where its height agrees
// with that to a few units of the last place.
ViewBounds EndViewOf(const ZoomMovie& movie) {
    const ViewBounds& s = movie.start;
    const ViewBounds& e = movie.end;
    const EndCorner corner = EndCornerOf(movie);
    const double height = (s.y2 - s.y1) * corner.ratio;
    const double given = e.y2 - e.y1;
    if (std::fabs(given - height) <= 4.0 * std::nextafter(given, INFINITY) - 4.0 * given) return e;
    return {e.x1, e.x2, corner.y1, corner.y1 + height};
}

struct FixedPoint {
    double px;
    double py;
};

FixedPoint FixedPointOf(const ZoomMovie& movie) {
    const EndCorner end = EndCornerOf(movie);
    const ViewBounds& s = movie.start;
    return {(end.x1 - end.ratio * s.x1) / (1.0 - end.ratio), (end.y1 - end.ratio * s.y1) / (1.0 - end.ratio)};
}

double Largest(double a, double b) { return a > b ? a : b; }

// The zoom about one fixed point holds its frames to the precision of their doubles while the
// fixed point lies within 64 times the size of the views' coordinates and extents. As the widths
// come close to each other it moves off towards infinity (a pan has none), and the frames, formed
// from it, lose their digits.
bool SteadyZoomHolds(const ZoomMovie& movie) {
    const ViewBounds& s = movie.start;
    const ViewBounds& e = movie.end;
    double size = 0.0;
    for (double v : {s.x1, s.x2, s.y1, s.y2, e.x1, e.x2, e.y1, e.y2, s.x2 - s.x1, s.y2 - s.y1, e.x2 - e.x1, e.y2 - e.y1}) {
        size = Largest(size, std::fabs(v));
    }
    const FixedPoint p = FixedPointOf(movie);
    return std::isfinite(p.px) && std::isfinite(p.py) && std::fabs(p.px) <= 64.0 * size && std::fabs(p.py) <= 64.0 * size;
}

double ProgressOf(const ZoomMovie& movie, std::uint32_t n) {
    const double t = static_cast<double>(n) / static_cast<double>(movie.frames - 1);
    return movie.ease > 0.0 ? EasedProgress(t, movie.ease) : t;
}

// Frame n of a movie between views of (nearly) the same width: each bound moves on a straight
// line, s (1 - t) + e t with t = n / (frames - 1), so the first frame is the start and the last
// the end view exactly.
ViewBounds GlideFrame(const ZoomMovie& movie, std::uint32_t n) {
    const ViewBounds& s = movie.start;
    const ViewBounds e = EndViewOf(movie);
    const double t = ProgressOf(movie, n);
    const double u = 1.0 - t;
    return {s.x1 * u + e.x1 * t, s.x2 * u + e.x2 * t, s.y1 * u + e.y1 * t, s.y2 * u + e.y2 * t};
}

}  // namespace

std::string ZoomMovieProblem(const ZoomMovie& movie) {
    if (movie.frames < 2) return "a movie needs at least 2 frames";
    const double ratio = EndCornerOf(movie).ratio;
    if (!(ratio > 0.0) || !std::isfinite(ratio)) return "the end view must have a positive width";
    const ViewBounds e = EndViewOf(movie);
    const ViewBounds& s = movie.start;
    if (!std::isfinite(e.y1) || !std::isfinite(e.y2)) return "the end view lies beyond the doubles";
    if (e.x1 == s.x1 && e.x2 == s.x2 && e.y1 == s.y1 && e.y2 == s.y2) return "the end view must differ from the start view";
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
    if (!SteadyZoomHolds(movie)) return GlideFrame(movie, n);
    const EndCorner end = EndCornerOf(movie);
    const ViewBounds& s = movie.start;
    const FixedPoint p = FixedPointOf(movie);
    double f = 0.0;
    if (movie.ease > 0.0) {
        const std::uint32_t steps = EaseSteps(movie.frames);
        const double m = std::floor(ProgressOf(movie, n) * static_cast<double>(steps) + 0.5);
        f = PowerOf(FrameFactor(end.ratio, steps), static_cast<std::uint32_t>(m));
    } else {
        f = PowerOf(FrameFactor(end.ratio, movie.frames - 1), n);
    }
    ViewBounds frame;
    frame.x1 = p.px + (s.x1 - p.px) * f;
    frame.x2 = p.px + (s.x2 - p.px) * f;
    frame.y1 = p.py + (s.y1 - p.py) * f;
    frame.y2 = p.py + (s.y2 - p.py) * f;
    return frame;
}

double EasedProgress(double t, double ease) {
    // Speed v over the middle, rising from 0 over [0, ease] and falling to 0 over [1 - ease, 1],
    // so that the whole is 1: v = 1 / (1 - ease).
    const double v = 1.0 / (1.0 - ease);
    if (t <= ease) return v * t * t / (2.0 * ease);
    if (t >= 1.0 - ease) return 1.0 - v * (1.0 - t) * (1.0 - t) / (2.0 * ease);
    return v * (t - ease / 2.0);
}

std::uint32_t EaseSteps(std::uint32_t frames) {
    const std::uint64_t perFrame = std::min<std::uint64_t>(4096, 0xFFFFFFFFull / (frames - 1));
    return static_cast<std::uint32_t>(perFrame * (frames - 1));
}

std::string MovieFrameName(std::uint32_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lu.png", static_cast<unsigned long>(n) + 1ul);
    return name;
}

}  // namespace quorrals
