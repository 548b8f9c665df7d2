#include "bench/bench_views.h"

namespace quorrals {

namespace {

ExplorerSettings View(std::uint16_t width, std::uint16_t height, ViewBounds bounds, std::uint32_t detail,
                      bool usePoint = true, double constantReal = 0.0, double constantImag = 0.0) {
    ExplorerSettings settings;
    settings.engine = RenderEngine::Gdi;
    settings.width = width;
    settings.height = height;
    settings.bounds = bounds;
    settings.detail = detail;
    settings.usePoint = usePoint;
    settings.constantReal = constantReal;
    settings.constantImag = constantImag;
    return settings;
}

// 3e-5 by 2e-5 around a point on the edge of the set, where most pixels take hundreds of steps.
constexpr double kDeepX = -0.743643887;
constexpr double kDeepY = 0.131825904;
constexpr ViewBounds kDeepBounds{kDeepX - 1.5e-5, kDeepX + 1.5e-5, kDeepY - 1e-5, kDeepY + 1e-5};

const BenchView kViews[] = {
    {"default", View(600, 400, ViewBounds{}, 200)},
    {"deep", View(300, 200, kDeepBounds, 20000)},
    {"julia", View(600, 400, {-1.5, 1.5, -1.0, 1.0}, 500, false, -0.8, 0.156)},
    // Every pixel lies inside the main cardioid and takes all 2000 steps: the loop alone.
    {"inside", View(150, 100, {-0.3, -0.1, -0.1, 0.1}, 2000)},
    // The view speed comparisons of this iteration usually take: short counts, a third inside.
    {"peer", View(1000, 1000, {-1.5, 0.5, -1.0, 1.0}, 50)},
};

const BenchView kThreadsView{"deep", View(600, 400, kDeepBounds, 20000)};

}  // namespace

std::span<const BenchView> BenchViews() { return kViews; }

const BenchView& ThreadsView() { return kThreadsView; }

}  // namespace quorrals
