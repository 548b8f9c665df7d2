// Independent checks of the deep mode: pixels iterated by brute force in MPFR at ample precision,
// and nuclei of minibrots found by Newton's method, for views near interesting structure.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/deep/deep_plan.h"
#include "engine/deep/deep_view.h"
#include "engine/escape.h"

namespace quorrals {

// A view by centre text, radius text and size, as the command line gives it.
struct BruteView {
    std::string re;
    std::string im;
    std::string radius;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t detail;
    bool julia = false;
    double constantRe = 0.0;
    double constantIm = 0.0;
    // The constant as decimal text, read to the brute force's precision where given (as the
    // renderer reads --constant for a deep view); else the doubles above.
    std::string constantReText = "";
    std::string constantImText = "";
    // The point whose orbit the pixels follow, as decimal text, where it is not the centre.
    std::string referenceRe = "";
    std::string referenceIm = "";
};

// The explorer's settings of the view: its size, detail, mode and constant as doubles.
inline ExplorerSettings SettingsOfBruteView(const BruteView& view) {
    ExplorerSettings settings;
    settings.engine = RenderEngine::Gdi;
    settings.width = static_cast<std::uint16_t>(view.width);
    settings.height = static_cast<std::uint16_t>(view.height);
    settings.detail = view.detail;
    settings.usePoint = !view.julia;
    settings.constantReal = view.constantRe;
    settings.constantImag = view.constantIm;
    return settings;
}

// The constant of the view at this precision.
inline void SetConstant(const BruteView& view, mpfr_ptr re, mpfr_ptr im) {
    if (view.constantReText.empty()) {
        mpfr_set_d(re, view.constantRe, MPFR_RNDN);
        mpfr_set_d(im, view.constantIm, MPFR_RNDN);
    } else {
        mpfr_set_str(re, view.constantReText.c_str(), 10, MPFR_RNDN);
        mpfr_set_str(im, view.constantImText.c_str(), 10, MPFR_RNDN);
    }
}

class Mp {
public:
    explicit Mp(mpfr_prec_t bits) { mpfr_init2(v, bits); mpfr_set_zero(v, 1); }
    ~Mp() { mpfr_clear(v); }
    Mp(const Mp&) = delete;
    Mp& operator=(const Mp&) = delete;
    mpfr_ptr operator*() { return v; }

private:
    mpfr_t v;
};

// The point the deep mode's pixel (k, j) stands for, exactly: its fixed-point reference (the
// centre, unless the view names another) plus its offset (a double mantissa with an exponent),
// moved by `shift` half steps: shift.first along the real
// axis, shift.second along the imaginary one. `bits` must
// hold the centre's fraction bits and the offset's lowest bit.
// A move of a pixel's point, in half steps along each axis.
using PointShift = std::pair<double, double>;

inline void DeepPixelPoint(const DeepView& view, std::uint32_t k, std::uint32_t j, PointShift shift, mpfr_ptr x,
                           mpfr_ptr y) {
    const FloatExpComplex offset = DeepPixelOffset(view, k, j);
    const std::pair<const FixedReal*, FloatExp> parts[] = {{&view.reference.re, offset.re},
                                                           {&view.reference.im, offset.im}};
    mpfr_ptr out[] = {x, y};
    const mpfr_prec_t bits = mpfr_get_prec(x);
    Mp term(bits);
    for (int n = 0; n < 2; ++n) {
        const FixedReal& f = *parts[n].first;
        mpz_t limbs;
        mpz_init(limbs);
        mpz_import(limbs, static_cast<std::size_t>(f.limbs), -1, sizeof(std::uint64_t), 0, 0, f.limb);
        if (FixedIsNegative(f)) {
            mpz_t wrap;
            mpz_init(wrap);
            mpz_ui_pow_ui(wrap, 2, 64 * static_cast<unsigned long>(f.limbs));
            mpz_sub(limbs, limbs, wrap);
            mpz_clear(wrap);
        }
        mpfr_set_z(out[n], limbs, MPFR_RNDN);
        mpz_clear(limbs);
        mpfr_div_2ui(out[n], out[n], 64 * static_cast<unsigned long>(f.limbs - 1), MPFR_RNDN);
        mpfr_set_d(*term, parts[n].second.m, MPFR_RNDN);
        mpfr_mul_2si(*term, *term, static_cast<long>(parts[n].second.e), MPFR_RNDN);
        mpfr_add(out[n], out[n], *term, MPFR_RNDN);
        const FloatExp half = n == 0 ? view.halfStepX : view.halfStepY;
        mpfr_set_d(*term, half.m * (n == 0 ? shift.first : shift.second), MPFR_RNDN);
        mpfr_mul_2si(*term, *term, static_cast<long>(half.e), MPFR_RNDN);
        mpfr_add(out[n], out[n], *term, MPFR_RNDN);
    }
}

// IterateEscape's loop for the point (x, y) in MPFR with the precision of x.
inline EscapeResult BruteForcePoint(const BruteView& view, mpfr_ptr x, mpfr_ptr y) {
    const mpfr_prec_t bits = mpfr_get_prec(x);
    Mp re(bits), im(bits), cr(bits), ci(bits), rr(bits), sq(bits), t(bits);
    mpfr_set(*re, x, MPFR_RNDN);
    mpfr_set(*im, y, MPFR_RNDN);
    SetConstant(view, *cr, *ci);
    if (!view.julia) {
        mpfr_add(*cr, *cr, x, MPFR_RNDN);
        mpfr_add(*ci, *ci, y, MPFR_RNDN);
    }
    auto outside = [&]() {
        mpfr_sqr(*rr, *re, MPFR_RNDN);
        mpfr_sqr(*sq, *im, MPFR_RNDN);
        mpfr_add(*t, *rr, *sq, MPFR_RNDN);
        return mpfr_cmp_ui(*t, 4) > 0;
    };
    std::uint32_t i = 0;
    if (!outside()) {
        while (i < view.detail) {
            mpfr_mul(*t, *im, *re, MPFR_RNDN);
            mpfr_mul_2ui(*t, *t, 1, MPFR_RNDN);
            mpfr_add(*im, *t, *ci, MPFR_RNDN);
            mpfr_sub(*re, *rr, *sq, MPFR_RNDN);
            mpfr_add(*re, *re, *cr, MPFR_RNDN);
            ++i;
            if (outside()) break;
        }
    }
    return {i, mpfr_get_d(*re, MPFR_RNDN), mpfr_get_d(*im, MPFR_RNDN)};
}

// The same for the deep mode's pixel (k, j) (moved by `shift` half steps), with `bits` bits. The
// brute force iterates the very point the deep mode does: the decimal centre and radius round to
// it with errors of some 2^-53 of a half step, and that alone moves the counts of some pixels
// beside a minibrot (26090 at the decimal point, 25998 at the deep mode's).
inline EscapeResult BruteForcePixel(const BruteView& view, const DeepView& deepView, std::uint32_t k, std::uint32_t j,
                                    mpfr_prec_t bits, PointShift shift = {0.0, 0.0}) {
    Mp x(bits), y(bits);
    DeepPixelPoint(deepView, k, j, shift, *x, *y);
    return BruteForcePoint(view, *x, *y);
}

// The pixels (k, j) of the list by brute force, on every processor (at most eight).
inline std::vector<EscapeResult> BruteForcePixels(const BruteView& view, const DeepView& deepView,
                                                  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pixels,
                                                  mpfr_prec_t bits, PointShift shift = {0.0, 0.0}) {
    std::vector<EscapeResult> results(pixels.size());
    unsigned threads = std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;
    if (threads > 8) threads = 8;
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; ++w) {
        workers.emplace_back([&, w]() {
            for (std::size_t n = w; n < pixels.size(); n += threads)
                results[n] = BruteForcePixel(view, deepView, pixels[n].first, pixels[n].second, bits, shift);
            mpfr_free_cache();
        });
    }
    for (std::thread& worker : workers) worker.join();
    return results;
}

// The nucleus of period `period` nearest the guess by Newton's method on z_period(c) = 0, as
// decimal texts of `digits` digits.
inline std::pair<std::string, std::string> FindNucleus(const char* guessRe, const char* guessIm, unsigned period,
                                                       mpfr_prec_t bits, int digits) {
    Mp cr(bits), ci(bits), zr(bits), zi(bits), dr(bits), di(bits), t(bits), u(bits), n(bits), q(bits);
    mpfr_set_str(*cr, guessRe, 10, MPFR_RNDN);
    mpfr_set_str(*ci, guessIm, 10, MPFR_RNDN);
    for (int round = 0; round < 64; ++round) {
        mpfr_set_zero(*zr, 1);
        mpfr_set_zero(*zi, 1);
        mpfr_set_zero(*dr, 1);
        mpfr_set_zero(*di, 1);
        for (unsigned s = 0; s < period; ++s) {
            // dz = 2 z dz + 1
            mpfr_mul(*t, *zr, *dr, MPFR_RNDN);
            mpfr_mul(*u, *zi, *di, MPFR_RNDN);
            mpfr_sub(*t, *t, *u, MPFR_RNDN);
            mpfr_mul(*u, *zr, *di, MPFR_RNDN);
            mpfr_mul(*n, *zi, *dr, MPFR_RNDN);
            mpfr_add(*u, *u, *n, MPFR_RNDN);
            mpfr_mul_2ui(*t, *t, 1, MPFR_RNDN);
            mpfr_add_ui(*dr, *t, 1, MPFR_RNDN);
            mpfr_mul_2ui(*di, *u, 1, MPFR_RNDN);
            // z = z^2 + c
            mpfr_mul(*t, *zr, *zi, MPFR_RNDN);
            mpfr_sqr(*u, *zr, MPFR_RNDN);
            mpfr_sqr(*n, *zi, MPFR_RNDN);
            mpfr_sub(*u, *u, *n, MPFR_RNDN);
            mpfr_add(*zr, *u, *cr, MPFR_RNDN);
            mpfr_mul_2ui(*t, *t, 1, MPFR_RNDN);
            mpfr_add(*zi, *t, *ci, MPFR_RNDN);
        }
        // c -= z / dz
        mpfr_sqr(*q, *dr, MPFR_RNDN);
        mpfr_sqr(*t, *di, MPFR_RNDN);
        mpfr_add(*q, *q, *t, MPFR_RNDN);
        mpfr_mul(*t, *zr, *dr, MPFR_RNDN);
        mpfr_mul(*u, *zi, *di, MPFR_RNDN);
        mpfr_add(*t, *t, *u, MPFR_RNDN);
        mpfr_div(*t, *t, *q, MPFR_RNDN);
        mpfr_mul(*u, *zi, *dr, MPFR_RNDN);
        mpfr_mul(*n, *zr, *di, MPFR_RNDN);
        mpfr_sub(*u, *u, *n, MPFR_RNDN);
        mpfr_div(*u, *u, *q, MPFR_RNDN);
        mpfr_sub(*cr, *cr, *t, MPFR_RNDN);
        mpfr_sub(*ci, *ci, *u, MPFR_RNDN);
        if (mpfr_zero_p(*t) && mpfr_zero_p(*u)) break;
        if (mpfr_get_exp(*t) < -static_cast<mpfr_exp_t>(bits) + 8 && mpfr_get_exp(*u) < -static_cast<mpfr_exp_t>(bits) + 8) break;
    }
    auto text = [digits](mpfr_ptr v) {
        std::vector<char> buffer(static_cast<std::size_t>(digits) + 32);
        mpfr_snprintf(buffer.data(), buffer.size(), "%.*Re", digits, v);
        return std::string(buffer.data());
    };
    return {text(*cr), text(*ci)};
}

// text + offset as decimal text of `digits` digits.
inline std::string OffsetText(const std::string& text, const char* offset, mpfr_prec_t bits, int digits) {
    Mp v(bits), o(bits);
    mpfr_set_str(*v, text.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(*o, offset, 10, MPFR_RNDN);
    mpfr_add(*v, *v, *o, MPFR_RNDN);
    std::vector<char> buffer(static_cast<std::size_t>(digits) + 32);
    mpfr_snprintf(buffer.data(), buffer.size(), "%.*Re", digits, *v);
    return std::string(buffer.data());
}

}  // namespace quorrals
