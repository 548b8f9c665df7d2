// Views that the kernel tests run over: a region of the plane, the picture's size and the settings
// the escape loop reads.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/settings.h"

namespace quorrals {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TestView {
    const char* name;
    ViewBounds bounds;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t detail;
    bool usePoint;
    double constantReal;
    double constantImag;
};

// A view around (cx, cy), spanning sx by sy.
inline ViewBounds Around(double cx, double cy, double sx, double sy) {
    return {cx - sx / 2, cx + sx / 2, cy - sy / 2, cy + sy / 2};
}

}  // namespace quorrals
