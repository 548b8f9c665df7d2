// Deep views that nobody picked: a seeded generator of views on the boundary of the set, and the
// comparison of every pixel of their deep pictures with brute force in MPFR. Shared by the unit
// test, which runs a few fixed seeds, and by scripts/deep_view_sweep.cpp, which runs seed ranges.
#pragma once

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "deep_brute_force.h"
#include "engine/deep/deep_row_kernel.h"
#include "engine/deep/deep_pixel.h"
#include "engine/deep/deep_plan.h"
#include "engine/deep/deep_view.h"
#include "engine/explorer_picture.h"

namespace quorrals {

// SplitMix64: the same numbers on every compiler, unlike the standard library's distributions.
class ViewRandom {
public:
    explicit ViewRandom(std::uint64_t seed) : state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }
    double Between(double low, double high) { return low + (high - low) * Unit(); }
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }

private:
    std::uint64_t state;
};

struct RandomViewLimits {
    int deepestExponent = 300;  // radii from 1e-11 down to 1e-deepestExponent
    std::uint32_t largestDetail = 4000;
};

namespace random_views {

// Whether the point escapes as IterateEscape counts it (a count below detail), at this precision,
// and log2 |dz/dx| where it escapes: how many times finer than the point its last z is resolved.
struct MpEscape {
    bool escaped;
    double log2Derivative;
};

inline MpEscape Escapes(mpfr_ptr x, mpfr_ptr y, mpfr_ptr kr, mpfr_ptr ki, bool julia, std::uint32_t detail,
                        mpfr_prec_t bits) {
    Mp re(bits), im(bits), cr(bits), ci(bits), rr(bits), sq(bits), t(bits);
    mpfr_set(*re, x, MPFR_RNDN);
    mpfr_set(*im, y, MPFR_RNDN);
    mpfr_set(*cr, kr, MPFR_RNDN);
    mpfr_set(*ci, ki, MPFR_RNDN);
    if (!julia) {
        mpfr_add(*cr, *cr, x, MPFR_RNDN);
        mpfr_add(*ci, *ci, y, MPFR_RNDN);
    }
    // dz_{n+1} = 2 z_n dz_n (+ 1 where the point is c), dz_0 = 1, as a double scaled by 2^scale.
    double dr = 1.0;
    double di = 0.0;
    long scale = 0;
    for (std::uint32_t i = 0; i < detail; ++i) {
        mpfr_sqr(*rr, *re, MPFR_RNDN);
        mpfr_sqr(*sq, *im, MPFR_RNDN);
        mpfr_add(*t, *rr, *sq, MPFR_RNDN);
        if (mpfr_cmp_ui(*t, 4) > 0) return {true, std::log2(std::hypot(dr, di)) + static_cast<double>(scale)};
        const double zr = mpfr_get_d(*re, MPFR_RNDN);
        const double zi = mpfr_get_d(*im, MPFR_RNDN);
        const double one = julia ? 0.0 : std::ldexp(1.0, static_cast<int>(scale < 1000 ? -scale : -1000));
        const double nr = 2.0 * (zr * dr - zi * di) + one;
        di = 2.0 * (zr * di + zi * dr);
        dr = nr;
        int e = 0;
        std::frexp(std::hypot(dr, di), &e);
        dr = std::ldexp(dr, -e);
        di = std::ldexp(di, -e);
        scale += e;
        mpfr_mul(*t, *im, *re, MPFR_RNDN);
        mpfr_mul_2ui(*t, *t, 1, MPFR_RNDN);
        mpfr_add(*im, *t, *ci, MPFR_RNDN);
        mpfr_sub(*re, *rr, *sq, MPFR_RNDN);
        mpfr_add(*re, *re, *cr, MPFR_RNDN);
    }
    return {false, 0.0};
}

inline bool EscapesInDoubles(double x, double y, double kr, double ki, bool julia, std::uint32_t detail) {
    const double cr = (julia ? 0.0 : x) + kr;
    const double ci = (julia ? 0.0 : y) + ki;
    double re = x;
    double im = y;
    for (std::uint32_t i = 0; i < detail; ++i) {
        if (re * re + im * im > 4.0) return true;
        const double nr = re * re - im * im + cr;
        im = 2.0 * re * im + ci;
        re = nr;
    }
    return false;
}

inline std::string Decimal(mpfr_ptr v, int digits) {
    std::vector<char> buffer(static_cast<std::size_t>(digits) + 32);
    mpfr_snprintf(buffer.data(), buffer.size(), "%.*Re", digits, v);
    return buffer.data();
}

// A number in [-limit, limit] with this many significant digits, as text.
inline std::string RandomDecimal(ViewRandom& random, double limit, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, random.Between(-limit, limit));
    return text;
}

// A Julia constant near the boundary of the Mandelbrot set, where its Julia sets have structure:
// bisection in doubles on a ray from 0, then six digits.
inline std::pair<std::string, std::string> JuliaConstant(ViewRandom& random) {
    const double angle = random.Between(0.0, 6.283185307179586);
    double inside = 0.0;
    double outside = 2.0;
    auto escapes = [&](double r) {
        const double cr = r * std::cos(angle);
        const double ci = r * std::sin(angle);
        double zr = 0.0;
        double zi = 0.0;
        for (int i = 0; i < 500; ++i) {
            const double nr = zr * zr - zi * zi + cr;
            zi = 2.0 * zr * zi + ci;
            zr = nr;
            if (zr * zr + zi * zi > 4.0) return true;
        }
        return false;
    };
    for (int n = 0; n < 40; ++n) {
        const double mid = 0.5 * (inside + outside);
        (escapes(mid) ? outside : inside) = mid;
    }
    // Just inside, where the Julia sets are connected and have an inside to bound the boundary.
    const double r = inside * (1.0 - random.Between(0.0, 0.02));
    char re[32];
    char im[32];
    std::snprintf(re, sizeof re, "%.6f", r * std::cos(angle));
    std::snprintf(im, sizeof im, "%.6f", r * std::sin(angle));
    return {re, im};
}

}  // namespace random_views

// View number `seed`: a Julia set (with a constant near the Mandelbrot set's boundary) or the
// Mandelbrot set (its constant 0, or a few digits, or twenty), a radius from 1e-11 down, a detail
// for that depth, a centre on the boundary found by bisection at full precision on a ray from a
// point inside to one outside, moved by up to three pixels, and one of several shapes.
inline BruteView RandomDeepView(std::uint64_t seed, const RandomViewLimits& limits = {}) {
    using namespace random_views;
    ViewRandom random(seed * 0x2545F4914F6CDD1Dull + 1);
    BruteView view;
    view.julia = random.Below(3) == 0;
    if (view.julia) {
        std::tie(view.constantReText, view.constantImText) = JuliaConstant(random);
    } else {
        const std::uint32_t kind = random.Below(3);
        view.constantReText = kind == 0 ? "0" : RandomDecimal(random, 0.25, kind == 1 ? 3 : 20);
        view.constantImText = kind == 0 ? "0" : RandomDecimal(random, 0.25, kind == 1 ? 3 : 20);
    }
    view.constantRe = std::strtod(view.constantReText.c_str(), nullptr);
    view.constantIm = std::strtod(view.constantImText.c_str(), nullptr);
    static const std::uint32_t shapes[][2] = {{32, 24}, {24, 32}, {48, 12}, {17, 29}, {40, 21}};
    const auto& shape = shapes[random.Below(5)];
    view.width = shape[0];
    view.height = shape[1];
    // Most radii down to 1e-120 (or the deepest), one in eight down to the deepest of all.
    const int deepest = random.Below(8) == 0 || limits.deepestExponent < 120 ? limits.deepestExponent : 120;
    const int exponent = 11 + static_cast<int>(random.Below(static_cast<std::uint32_t>(deepest - 10)));
    char radius[32];
    const double mantissa = random.Between(1.0, 9.99);
    std::snprintf(radius, sizeof radius, "%.2fe-%d", mantissa, exponent);
    const double log2Radius = std::log2(mantissa) - exponent * 3.321928094887362;
    view.radius = radius;
    // A detail that resolves the depth, as users choose it: from 2 iterations a bit of the radius,
    // doubled until the centre's neighbours escape with their z resolved some 2^8 times finer than
    // the view, so that the picture shows the bands about the centre and not one rounding tie of
    // |z|^2 and the bailout on the last step for every pixel.
    const double depthBits = 3.32 * exponent;
    view.detail = static_cast<std::uint32_t>(depthBits * 2.0 < 200.0 ? 200.0 : depthBits * 2.0);
    if (view.detail > limits.largestDetail) view.detail = limits.largestDetail;

    const mpfr_prec_t bits = static_cast<mpfr_prec_t>(3.33 * exponent) + 96;
    Mp kr(bits), ki(bits), inRe(bits), inIm(bits), outRe(bits), outIm(bits), midRe(bits), midIm(bits), gap(bits);
    SetConstant(view, *kr, *ki);
    const std::uint32_t firstDetail = view.detail;
    double angle = random.Between(0.0, 6.283185307179586);
    const double startX = random.Between(-2.0, 2.0);
    const double startY = random.Between(-2.0, 2.0);
    for (int ray = 1;; ) {
        // A point inside: one whose orbit stays within the bailout for detail steps, found at random
        // in doubles (a Julia set of dust has none: then the bisection ends beside a slow point).
        ViewRandom inside(seed);
        double inX = startX;
        double inY = startY;
        for (int tries = 0; tries < 4000; ++tries) {
            if (!EscapesInDoubles(inX, inY, view.constantRe, view.constantIm, view.julia, view.detail)) break;
            inX = inside.Between(-2.0, 2.0);
            inY = inside.Between(-2.0, 2.0);
        }
        mpfr_set_d(*inRe, inX, MPFR_RNDN);
        mpfr_set_d(*inIm, inY, MPFR_RNDN);
        mpfr_set_d(*outRe, inX + 4.0 * std::cos(angle), MPFR_RNDN);
        mpfr_set_d(*outIm, inY + 4.0 * std::sin(angle), MPFR_RNDN);
        // Halve the segment until it is a tenth of the radius; early halvings need few bits.
        const double stop = 2.0 + 3.33 * exponent + 4.0;
        double resolved = 0.0;
        for (int n = 0; n < stop; ++n) {
            mpfr_add(*midRe, *inRe, *outRe, MPFR_RNDN);
            mpfr_add(*midIm, *inIm, *outIm, MPFR_RNDN);
            mpfr_div_2ui(*midRe, *midRe, 1, MPFR_RNDN);
            mpfr_div_2ui(*midIm, *midIm, 1, MPFR_RNDN);
            const mpfr_prec_t needed = n + 96 < bits ? n + 96 : bits;
            const MpEscape e = Escapes(*midRe, *midIm, *kr, *ki, view.julia, view.detail, needed);
            if (e.escaped) {
                mpfr_set(*outRe, *midRe, MPFR_RNDN);
                mpfr_set(*outIm, *midIm, MPFR_RNDN);
                resolved = e.log2Derivative;
            } else {
                mpfr_set(*inRe, *midRe, MPFR_RNDN);
                mpfr_set(*inIm, *midIm, MPFR_RNDN);
            }
        }
        if (resolved + log2Radius >= 8.0) break;
        if (view.detail < limits.largestDetail) {
            view.detail = 2 * view.detail < limits.largestDetail ? 2 * view.detail : limits.largestDetail;
            continue;
        }
        // Beside a point that escapes as slowly as a parabolic one, no detail within the limit
        // resolves the view: another ray, up to three.
        if (ray == 3) break;
        ++ray;
        angle = random.Between(0.0, 6.283185307179586);
        view.detail = firstDetail;
    }
    // Up to three pixels (each 2 radius / height) off the boundary along both axes.
    mpfr_set_str(*gap, view.radius.c_str(), 10, MPFR_RNDN);
    mpfr_mul_d(*gap, *gap, 2.0 / view.height, MPFR_RNDN);
    mpfr_mul_d(*midRe, *gap, random.Between(-3.0, 3.0), MPFR_RNDN);
    mpfr_mul_d(*midIm, *gap, random.Between(-3.0, 3.0), MPFR_RNDN);
    mpfr_add(*inRe, *inRe, *midRe, MPFR_RNDN);
    mpfr_add(*inIm, *inIm, *midIm, MPFR_RNDN);
    const int digits = exponent + 12;
    view.re = Decimal(*inRe, digits);
    view.im = Decimal(*inIm, digits);
    return view;
}

// The renderer's command line that makes the deep picture of the view.
inline std::string DeepViewCommand(const BruteView& view) {
    std::string command = "quorrals-render --center " + view.re + "," + view.im + " --radius " + view.radius +
                          " --size " + std::to_string(view.width) + "x" + std::to_string(view.height) +
                          " --detail " + std::to_string(view.detail);
    if (view.julia) command += " --julia";
    if (view.constantReText != "0" || view.constantImText != "0") {
        command += " --constant " + view.constantReText + "," + view.constantImText;
    }
    if (!view.referenceRe.empty()) command += " --reference " + view.referenceRe + "," + view.referenceIm;
    return command + " -o view.png";
}


// The deep view and plan of a view as the renderer makes them from its command line.
inline std::string PlanBruteView(const BruteView& view, DeepView& deepView, DeepPlan& plan) {
    FloatExp radius{};
    if (!FloatExpFromDecimal(view.radius, radius)) return "bad radius " + view.radius;
    const bool squares = view.julia || view.constantRe != 0.0 || view.constantIm != 0.0;
    if (!DeepViewOfCentre(view.re, view.im, radius, view.width, view.height, squares, deepView)) {
        return "bad centre";
    }
    if (!view.referenceRe.empty() && !SetDeepReference(view.referenceRe, view.referenceIm, deepView)) {
        return "bad reference";
    }
    if (!view.constantReText.empty() && !SetDeepConstant(view.constantReText, view.constantImText, deepView)) {
        return "bad constant";
    }
    return PrepareDeepPlan(deepView, EscapeParamsOf(SettingsOfBruteView(view)), WordOrder::Rgb, plan);
}

// Whether two results differ by one step because the one that escaped first had |z|^2 within
// 2^-34 of the bailout: a tie that a double z cannot break.
inline bool BailoutTie(const EscapeResult& a, const EscapeResult& b) {
    const EscapeResult& first = a.count < b.count ? a : b;
    const EscapeResult& second = a.count < b.count ? b : a;
    const double zz = first.re * first.re + first.im * first.im;
    return second.count == first.count + 1 && std::fabs(zz - 4.0) < 0x1p-34;
}

struct DeepViewCheck {
    std::string problem;         // the view could not be planned
    std::size_t pixels = 0;
    std::size_t escaped = 0;     // by brute force
    std::size_t tolerated = 0;   // differing, where brute force moves with a tiny move of the point
    std::size_t ties = 0;        // differing by one step, where |z|^2 met the bailout within rounding
    std::string failures;        // pixels that differ although brute force holds still there
    std::size_t failed = 0;
    bool kernelsAgree = true;    // the active row kernel gives the scalar walk's results bit for bit
};

// Every pixel of the deep picture against brute force at the deep mode's own point, with the
// reference's bits and 128 more. A differing count is tolerated only where brute force itself
// gives another count when the point moves by 2^-30, 2^-36 or 2^-42 of a half step along one of
// the axes (the doubles of the differences hold a pixel's point to some 2^-41 of a half step), or
// at a tie with the bailout (BailoutTie).
inline DeepViewCheck CheckDeepView(const BruteView& view) {
    DeepViewCheck check;
    DeepView deepView;
    DeepPlan plan;
    check.problem = PlanBruteView(view, deepView, plan);
    if (!check.problem.empty()) return check;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pixels;
    for (std::uint32_t j = 0; j < view.height; ++j) {
        for (std::uint32_t k = 0; k < view.width; ++k) pixels.push_back({k, j});
    }
    const mpfr_prec_t bits = DeepPrecisionBits(deepView) + 128;
    const std::vector<EscapeResult> expected = BruteForcePixels(view, deepView, pixels, bits);
    const DeepRowKernel kernel = ActiveDeepRowKernel();
    const DeepLaneOrbits lanes = DeepLaneOrbitsOf(plan);
    std::vector<EscapeResult> row(view.width);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> differing;
    std::vector<EscapeResult> deepResults;
    for (std::uint32_t j = 0; j < view.height; ++j) {
        DeepPixelCounts work;
        kernel.run(plan, lanes, j, 0, view.width, row.data(), work);
        for (std::uint32_t k = 0; k < view.width; ++k) {
            const EscapeResult deep = IterateDeepPixel(plan, k, j);
            check.kernelsAgree = check.kernelsAgree && deep.count == row[k].count &&
                                 std::memcmp(&deep.re, &row[k].re, sizeof deep.re) == 0 &&
                                 std::memcmp(&deep.im, &row[k].im, sizeof deep.im) == 0;
            const EscapeResult& brute = expected[j * view.width + k];
            ++check.pixels;
            check.escaped += brute.count < view.detail;
            if (deep.count != brute.count) {
                differing.push_back({k, j});
                deepResults.push_back(deep);
            }
        }
    }
    // Moved by 2^-30, 2^-36 and 2^-42 of a half step each way along each axis: the escape set's
    // boundary may run along any one direction past a pixel, and a filament of it may lie between
    // two of the distances.
    std::vector<std::vector<EscapeResult>> moved;
    for (double distance : {0x1p-30, 0x1p-36, 0x1p-42}) {
        for (const PointShift& shift : {PointShift{distance, 0.0}, PointShift{-distance, 0.0},
                                        PointShift{0.0, distance}, PointShift{0.0, -distance}}) {
            moved.push_back(BruteForcePixels(view, deepView, differing, bits, shift));
        }
    }
    for (std::size_t n = 0; n < differing.size(); ++n) {
        const auto [k, j] = differing[n];
        const EscapeResult& brute = expected[j * view.width + k];
        const EscapeResult& deep = deepResults[n];
        bool moves = false;
        for (const std::vector<EscapeResult>& results : moved) moves = moves || results[n].count != brute.count;
        if (moves) {
            ++check.tolerated;
            continue;
        }
        if (BailoutTie(brute, deep)) {
            ++check.ties;
            continue;
        }
        ++check.failed;
        if (check.failed <= 5) {
            check.failures += " (" + std::to_string(k) + ", " + std::to_string(j) + "): deep " +
                              std::to_string(deep.count) + ", brute force " + std::to_string(brute.count);
        }
    }
    return check;
}

}  // namespace quorrals
