// Finds the nucleus of a minibrot of a chosen size beside a boundary point, for the deep mode's
// benchmark views. The orbit of the point (RE, IM) + OFFSET is followed; each step at which |z_n|
// reaches a new minimum is a period guess (the point lies in that period's atom domain). For a guess
// p, Newton's method on z_p(c) = 0 (with dz_p/dc) from that point gives the nucleus, and the usual
// estimate 1 / |b l^2| (l = dz_p/dz_1 along the cycle, b = sum of 1 / dz_n/dz_1) its size.
// The sizes shrink as the guesses grow, so the guess whose size is nearest the target is found by
// bisection over them.
//   g++ -std=c++20 -O2 scripts/deep_minibrot_search.cpp -lmpfr -lgmp -o /tmp/minibrot_search
//   /tmp/minibrot_search RE IM OFFSET_RE OFFSET_IM TARGET_SIZE [MAX_STEPS]
//   /tmp/minibrot_search tip RE IM PERIOD
// The first prints each guess tried with its size, then the nucleus to 130 digits; the second the
// antenna tip of the minibrot with that nucleus and period, a boundary point to start from.
// The deep benchmark's minibrot of period 3081 and size 1e-100: from a point 1e-100 off the centre
// of the benchmark's seahorse view the guesses give the nucleus of period 39 (TARGET_SIZE 1e-5); "tip" that
// nucleus 39 gives its antenna tip; from 1e-61 off the tip (OFFSET -3e-61 2e-61) the guesses up to
// 3588 give, nearest 1e-100, the nucleus of period 3081 (size 1e-99.97). About a tip each period
// shrinks the minibrots some sixteenfold, so the period of a given size grows with the tip's: near
// the tip of the period-998 minibrot the one of size 1e-100 has period 71856, and every pixel about
// it outlives a detail of 100000.
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorrals {

namespace {

constexpr mpfr_prec_t kBits = 500;

struct Complex {
    mpfr_t re, im;
    Complex() { mpfr_inits2(kBits, re, im, static_cast<mpfr_ptr>(nullptr)); }
    ~Complex() { mpfr_clears(re, im, static_cast<mpfr_ptr>(nullptr)); }
    Complex(const Complex&) = delete;
    Complex& operator=(const Complex&) = delete;
};

struct Scratch {
    mpfr_t a, b, c;
    Scratch() { mpfr_inits2(kBits, a, b, c, static_cast<mpfr_ptr>(nullptr)); }
    ~Scratch() { mpfr_clears(a, b, c, static_cast<mpfr_ptr>(nullptr)); }
};

void Set(Complex& to, const Complex& from) {
    mpfr_set(to.re, from.re, MPFR_RNDN);
    mpfr_set(to.im, from.im, MPFR_RNDN);
}

// r = x * y; r may alias x or y.
void Mul(Complex& r, const Complex& x, const Complex& y, Scratch& s) {
    mpfr_mul(s.a, x.re, y.re, MPFR_RNDN);
    mpfr_mul(s.b, x.im, y.im, MPFR_RNDN);
    mpfr_mul(s.c, x.re, y.im, MPFR_RNDN);
    mpfr_fma(r.im, x.im, y.re, s.c, MPFR_RNDN);
    mpfr_sub(r.re, s.a, s.b, MPFR_RNDN);
}

// r = 1 / x.
void Inverse(Complex& r, const Complex& x, Scratch& s) {
    mpfr_sqr(s.a, x.re, MPFR_RNDN);
    mpfr_fma(s.a, x.im, x.im, s.a, MPFR_RNDN);
    mpfr_div(r.re, x.re, s.a, MPFR_RNDN);
    mpfr_div(r.im, x.im, s.a, MPFR_RNDN);
    mpfr_neg(r.im, r.im, MPFR_RNDN);
}

void Norm(mpfr_t r, const Complex& x) {
    mpfr_sqr(r, x.re, MPFR_RNDN);
    mpfr_fma(r, x.im, x.im, r, MPFR_RNDN);
}

// The steps at which |z_n| reaches a new minimum, up to maxSteps or escape.
// One step of z and of its derivative by c: dz = 2 z dz + 1, then z = z^2 + c.
void StepWithDerivative(Complex& z, Complex& dz, const Complex& c, Scratch& s) {
    Mul(dz, dz, z, s);
    mpfr_mul_2ui(dz.re, dz.re, 1, MPFR_RNDN);
    mpfr_mul_2ui(dz.im, dz.im, 1, MPFR_RNDN);
    mpfr_add_ui(dz.re, dz.re, 1, MPFR_RNDN);
    Mul(z, z, z, s);
    mpfr_add(z.re, z.re, c.re, MPFR_RNDN);
    mpfr_add(z.im, z.im, c.im, MPFR_RNDN);
}

// One Newton step c -= f / df towards f(c) = 0; whether the step was below the precision of c, so
// that c has settled (step, norm and scale are scratch).
bool NewtonStep(Complex& c, const Complex& f, const Complex& df, Complex& step, Scratch& s, mpfr_t norm,
                mpfr_t scale) {
    Inverse(step, df, s);
    Mul(step, step, f, s);
    mpfr_sub(c.re, c.re, step.re, MPFR_RNDN);
    mpfr_sub(c.im, c.im, step.im, MPFR_RNDN);
    Norm(norm, step);
    Norm(scale, c);
    mpfr_mul_2si(scale, scale, -2 * (kBits - 8), MPFR_RNDN);
    return mpfr_lessequal_p(norm, scale);
}

std::vector<long> PeriodGuesses(const Complex& c, long maxSteps) {
    std::vector<long> guesses;
    Complex z;
    Scratch s;
    mpfr_t norm, best;
    mpfr_inits2(kBits, norm, best, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_inf(best, 1);
    mpfr_set_zero(z.re, 1);
    mpfr_set_zero(z.im, 1);
    for (long n = 1; n <= maxSteps; ++n) {
        Mul(z, z, z, s);
        mpfr_add(z.re, z.re, c.re, MPFR_RNDN);
        mpfr_add(z.im, z.im, c.im, MPFR_RNDN);
        Norm(norm, z);
        if (mpfr_cmp_ui(norm, 4) > 0) {
            std::fprintf(stderr, "escaped at step %ld\n", n);
            break;
        }
        if (mpfr_less_p(norm, best)) {
            mpfr_set(best, norm, MPFR_RNDN);
            guesses.push_back(n);
        }
    }
    mpfr_clears(norm, best, static_cast<mpfr_ptr>(nullptr));
    return guesses;
}

// Newton's method on z_p(c) = 0 from c, in place; false when it does not settle.
bool Nucleus(Complex& c, long period) {
    Complex z, dz, step;
    Scratch s;
    mpfr_t norm, scale;
    mpfr_inits2(kBits, norm, scale, static_cast<mpfr_ptr>(nullptr));
    bool settled = false;
    for (int iteration = 0; iteration < 200 && !settled; ++iteration) {
        mpfr_set_zero(z.re, 1);
        mpfr_set_zero(z.im, 1);
        mpfr_set_zero(dz.re, 1);
        mpfr_set_zero(dz.im, 1);
        for (long n = 0; n < period; ++n) {
            StepWithDerivative(z, dz, c, s);
        }
        settled = NewtonStep(c, z, dz, step, s, norm, scale);
    }
    mpfr_clears(norm, scale, static_cast<mpfr_ptr>(nullptr));
    return settled;
}

// The size estimate 1 / (b l^2) of the minibrot of period p with nucleus c: complex, it also
// gives the copy's orientation (a point c' of the whole set lies near c + size c' in the copy).
void ComplexSizeOf(const Complex& c, long period, Complex& size) {
    Complex z, l, b, t;
    Scratch s;
    Set(z, c);
    mpfr_set_ui(l.re, 1, MPFR_RNDN);
    mpfr_set_zero(l.im, 1);
    mpfr_set_ui(b.re, 1, MPFR_RNDN);
    mpfr_set_zero(b.im, 1);
    for (long n = 1; n < period; ++n) {
        Mul(l, l, z, s);
        mpfr_mul_2ui(l.re, l.re, 1, MPFR_RNDN);
        mpfr_mul_2ui(l.im, l.im, 1, MPFR_RNDN);
        Inverse(t, l, s);
        mpfr_add(b.re, b.re, t.re, MPFR_RNDN);
        mpfr_add(b.im, b.im, t.im, MPFR_RNDN);
        Mul(z, z, z, s);
        mpfr_add(z.re, z.re, c.re, MPFR_RNDN);
        mpfr_add(z.im, z.im, c.im, MPFR_RNDN);
    }
    Mul(t, l, l, s);
    Mul(t, t, b, s);
    Inverse(size, t, s);
}

// The base-10 logarithm of |size|: the sizes are far below the doubles' range.
double SizeOf(const Complex& c, long period) {
    Complex size;
    ComplexSizeOf(c, period, size);
    mpfr_t norm;
    mpfr_init2(norm, kBits);
    Norm(norm, size);
    mpfr_sqrt(norm, norm, MPFR_RNDN);
    long exponent = 0;
    const double mantissa = mpfr_get_d_2exp(&exponent, norm, MPFR_RNDN);
    mpfr_clear(norm);
    return std::log10(mantissa) + static_cast<double>(exponent) * 0.30102999566398119521;
}

// The antenna tip of the minibrot of period p with nucleus c, the copy of -2: Newton's method on
// z_3p(c) = z_2p(c) (preperiod 2p, period p) from the estimate c - 2 size.
bool AntennaTipOf(const Complex& nucleus, long period, Complex& c) {
    Complex size, z, dz, z2, dz2, g, step;
    Scratch s;
    ComplexSizeOf(nucleus, period, size);
    mpfr_mul_2ui(size.re, size.re, 1, MPFR_RNDN);
    mpfr_mul_2ui(size.im, size.im, 1, MPFR_RNDN);
    mpfr_sub(c.re, nucleus.re, size.re, MPFR_RNDN);
    mpfr_sub(c.im, nucleus.im, size.im, MPFR_RNDN);
    mpfr_t norm, scale;
    mpfr_inits2(kBits, norm, scale, static_cast<mpfr_ptr>(nullptr));
    bool settled = false;
    for (int iteration = 0; iteration < 200 && !settled; ++iteration) {
        for (Complex* v : {&z, &dz}) {
            mpfr_set_zero(v->re, 1);
            mpfr_set_zero(v->im, 1);
        }
        for (long n = 0; n < 3 * period; ++n) {
            if (n == 2 * period) {
                Set(z2, z);
                Set(dz2, dz);
            }
            StepWithDerivative(z, dz, c, s);
        }
        mpfr_sub(g.re, z.re, z2.re, MPFR_RNDN);
        mpfr_sub(g.im, z.im, z2.im, MPFR_RNDN);
        mpfr_sub(dz.re, dz.re, dz2.re, MPFR_RNDN);
        mpfr_sub(dz.im, dz.im, dz2.im, MPFR_RNDN);
        settled = NewtonStep(c, g, dz, step, s, norm, scale);
    }
    mpfr_clears(norm, scale, static_cast<mpfr_ptr>(nullptr));
    return settled;
}

}  // namespace

}  // namespace quorrals

int main(int argc, char** argv) {
    using namespace quorrals;
    if (argc == 5 && std::strcmp(argv[1], "tip") == 0) {
        Complex nucleus, tip;
        mpfr_set_str(nucleus.re, argv[2], 10, MPFR_RNDN);
        mpfr_set_str(nucleus.im, argv[3], 10, MPFR_RNDN);
        if (!AntennaTipOf(nucleus, std::strtol(argv[4], nullptr, 10), tip)) {
            std::fprintf(stderr, "Newton's method did not settle\n");
            return 1;
        }
        mpfr_printf("re %.130Re\nim %.130Re\n", tip.re, tip.im);
        return 0;
    }
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s RE IM OFFSET_RE OFFSET_IM TARGET_SIZE [MAX_STEPS]\n", argv[0]);
        return 2;
    }
    Complex start, offset;
    mpfr_set_str(start.re, argv[1], 10, MPFR_RNDN);
    mpfr_set_str(start.im, argv[2], 10, MPFR_RNDN);
    mpfr_set_str(offset.re, argv[3], 10, MPFR_RNDN);
    mpfr_set_str(offset.im, argv[4], 10, MPFR_RNDN);
    mpfr_add(start.re, start.re, offset.re, MPFR_RNDN);
    mpfr_add(start.im, start.im, offset.im, MPFR_RNDN);
    const double target = std::log10(std::strtod(argv[5], nullptr));
    const long maxSteps = argc > 6 ? std::strtol(argv[6], nullptr, 10) : 200000;

    const std::vector<long> guesses = PeriodGuesses(start, maxSteps);
    std::fprintf(stderr, "%zu period guesses, the last %ld\n", guesses.size(), guesses.empty() ? 0L : guesses.back());
    // Bisection for the first guess whose minibrot is smaller than the target; of it and the
    // guess before it, the one nearer the target in the logarithm is kept.
    std::size_t low = 0, high = guesses.size();
    Complex best, c;
    long bestPeriod = 0;
    double bestSize = 0.0;
    double bestDistance = INFINITY;
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        Set(c, start);
        const bool settled = Nucleus(c, guesses[mid]);
        const double size = SizeOf(c, guesses[mid]);
        std::fprintf(stderr, "period %ld: %s, size 1e%.2f\n", guesses[mid], settled ? "settled" : "NOT settled", size);
        if (settled && std::fabs(size - target) < bestDistance) {
            Set(best, c);
            bestPeriod = guesses[mid];
            bestSize = size;
            bestDistance = std::fabs(size - target);
        }
        if (settled && size >= target) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (bestPeriod == 0) {
        std::fprintf(stderr, "no minibrot found\n");
        return 1;
    }
    std::printf("period %ld, size 1e%.2f\n", bestPeriod, bestSize);
    mpfr_printf("re %.130Re\nim %.130Re\n", best.re, best.im);
    return 0;
}
