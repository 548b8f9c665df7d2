// The two mappings between pixels and points of the plane. They differ on purpose in the order of
// their operations, so the same pixel may land one bit apart in each.
#pragma once

#include <cstdint>

#include "engine/settings.h"

namespace quorrals {

// Picture pixel (k, j), row 0 at the bottom, to the point at its lower left corner:
// x = (k * dx) / width + x1, y = (j * dy) / height + y1.
struct ImageMapping {
    double x1;
    double y1;
    double dx;
    double dy;
    double width;
    double height;

    ImageMapping(const ViewBounds& bounds, std::uint32_t w, std::uint32_t h)
        : x1(bounds.x1),
          y1(bounds.y1),
          dx(bounds.x2 - bounds.x1),
          dy(bounds.y2 - bounds.y1),
          width(static_cast<double>(w)),
          height(static_cast<double>(h)) {}

    double X(std::uint32_t k) const { return (static_cast<double>(k) * dx) / width + x1; }
    double Y(std::uint32_t j) const {
        double jy = static_cast<double>(j) * dy;
        return jy / height + y1;
    }
};

struct ProbePoint {
    std::uint32_t row;  // picture row, counted from the bottom
    double x;
    double y;
};

// Client position (mx, my), top-down, to a point: the quotient is formed first.
inline ProbePoint ProbeMapping(const ExplorerSettings& settings, std::uint16_t mx, std::uint16_t my) {
    const ViewBounds& b = settings.bounds;
    // Wraps modulo 2^32 for a position below the picture, as the unsigned row arithmetic does.
    std::uint32_t row = static_cast<std::uint32_t>(settings.height) - my - 1u;
    double x = (static_cast<double>(mx) / settings.width) * (b.x2 - b.x1) + b.x1;
    double y = (static_cast<double>(row) / settings.height) * (b.y2 - b.y1) + b.y1;
    return {row, x, y};
}

}  // namespace quorrals
