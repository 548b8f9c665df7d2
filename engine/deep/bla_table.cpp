#include "engine/deep/bla_table.h"

#include <new>

#include "engine/escape.h"

namespace quorrals {

namespace {

double SquaredAsDouble(FloatExp r) {
    double v = FxToDouble(r);
    return v * v;
}

BlaStep SingleStep(const ReferenceOrbit& orbit, std::uint64_t t, bool withC) {
    BlaStep s;
    const FloatExpComplex z = orbit.Exact(t);
    s.a = {FxScale(z.re, 1), FxScale(z.im, 1)};
    s.b = {FxFromDouble(withC ? 1.0 : 0.0), FxFromDouble(0.0)};
    // |delta|^2 <= eps |2 Z delta| while |delta| <= eps |2 Z|. Then |Z + delta| <= |Z| (1 + 2 eps):
    // an entry that close to the bailout could hide an escape, so no stretch passes it.
    const double zz = orbit.Re(t) * orbit.Re(t) + orbit.Im(t) * orbit.Im(t);
    const bool nearBailout = zz > kBailout * (1.0 - 8.0 * kBlaEpsilon);
    s.radius = nearBailout ? FloatExp{0.0, 0} : kBlaEpsilon * FxAbs(s.a);
    return s;
}

// x, then y.
BlaStep Merge(const BlaStep& x, const BlaStep& y, FloatExp deltaCMax) {
    BlaStep m;
    m.a = y.a * x.a;
    m.b = y.a * x.b + y.b;
    // y holds while |A_x delta + B_x delta_c| <= |A_x| |delta| + |B_x| deltaCMax <= r_y.
    const FloatExp ax = FxAbs(x.a);
    const FloatExp room = y.radius - FxAbs(x.b) * deltaCMax;
    FloatExp ry;
    if (room.m <= 0.0) {
        ry = {0.0, 0};
    } else if (ax.m == 0.0) {
        ry = x.radius;
    } else {
        ry = FxNormal(room.m / ax.m, room.e - ax.e);
    }
    m.radius = FxMin(x.radius, ry);
    return m;
}

}  // namespace

BlaDoubleStep BlaDoubleStepOf(const BlaStep& s) {
    return {{FxToDouble(s.a.re), FxToDouble(s.a.im)}, {FxToDouble(s.b.re), FxToDouble(s.b.im)},
            SquaredAsDouble(s.radius)};
}

bool BuildBlaTable(const ReferenceOrbit& orbit, bool withC, FloatExp deltaCMax, BlaTable& table) {
    table = BlaTable{};
    // A stretch must end on an entry of the orbit: from t it reaches t + 2^k <= length - 1.
    const std::uint64_t steps = orbit.length > 0 ? orbit.length - 1 : 0;
    const BlaStep* below = nullptr;
    for (std::uint64_t span = 2; span <= steps; span *= 2) {
        const std::uint64_t count = steps / span;
        std::unique_ptr<BlaStep[]> level(new (std::nothrow) BlaStep[count]);
        std::unique_ptr<BlaDoubleStep[]> doubles(new (std::nothrow) BlaDoubleStep[count]);
        if (!level || !doubles) return false;
        for (std::uint64_t j = 0; j < count; ++j) {
            if (below == nullptr) {
                level[j] = Merge(SingleStep(orbit, 2 * j, withC), SingleStep(orbit, 2 * j + 1, withC), deltaCMax);
            } else {
                level[j] = Merge(below[2 * j], below[2 * j + 1], deltaCMax);
            }
            doubles[j] = BlaDoubleStepOf(level[j]);
        }
        below = level.get();
        table.levels.push_back(level.get());
        table.doubles.push_back(doubles.get());
        table.ownLevels.push_back(std::move(level));
        table.ownDoubles.push_back(std::move(doubles));
        table.sizes.push_back(count);
    }
    return true;
}

BlaStep CommonStartSkip(const ReferenceOrbit& orbit, const BlaTable& table, bool withC, std::uint64_t start,
                        FloatExp deltaMax, FloatExp deltaCMax, std::uint32_t maxSpan, std::uint32_t& span) {
    BlaStep chain{};
    chain.a = {FxFromDouble(1.0), FxFromDouble(0.0)};
    chain.b = {FxFromDouble(0.0), FxFromDouble(0.0)};
    span = 0;
    std::uint64_t t = start;
    FloatExp bound = deltaMax;  // |delta| at t for any pixel
    for (;;) {
        const BlaStep* next = nullptr;
        std::uint64_t length = 0;
        // The longest stretch from t (it starts at a multiple of its length) that holds for bound.
        for (int k = static_cast<int>(table.levels.size()); k >= 1 && next == nullptr; --k) {
            length = std::uint64_t{1} << k;
            if ((t & (length - 1)) != 0 || length > maxSpan - span || (t >> k) >= table.sizes[k - 1]) continue;
            const BlaStep& s = table.levels[k - 1][t >> k];
            if (bound < s.radius) next = &s;
        }
        // One step where no stretch starts at t, such as the first one from index 1.
        BlaStep single;
        if (next == nullptr && span < maxSpan && t + 1 < orbit.length) {
            single = SingleStep(orbit, t, withC);
            length = 1;
            if (bound < single.radius) next = &single;
        }
        if (next == nullptr) break;
        chain.a = next->a * chain.a;
        chain.b = next->a * chain.b + next->b;
        t += length;
        span += static_cast<std::uint32_t>(length);
        bound = FxAbs(chain.a) * deltaMax + FxAbs(chain.b) * deltaCMax;
    }
    return chain;
}

}  // namespace quorrals
