// A region of the complex plane, with the explorer's start-up view as its default.
#pragma once

namespace quorrals {

// The visible region of the complex plane: x1 < x2 (real parts), y1 < y2 (imaginary parts).
struct ViewBounds {
    double x1 = -2.0;
    double x2 = 1.0;
    double y1 = -1.0;
    double y2 = 1.0;
};

}  // namespace quorrals
