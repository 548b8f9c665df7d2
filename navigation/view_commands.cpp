/*
 * Each function derives new bounds from the spans and centre of the old ones, rebuilding the edges
 * as centre plus and minus half the new span. Nothing is stored here; an empty result tells the
 * caller to leave the view alone.
 */
#include "navigation/view_commands.h"

namespace quorrals {

std::optional<ViewBounds> ZoomInBounds(const ViewBounds& view, std::uint16_t width,
                                       std::uint16_t height, std::uint16_t column,
                                       std::uint16_t row) {
    if (width == 0 || height == 0) return std::nullopt;
    const double dx = view.x2 - view.x1;
    const double dy = view.y2 - view.y1;
    // Row 0 is y2 and column 0 is x1: no half-pixel offset.
    const double px = (static_cast<double>(column) / width) * dx + view.x1;
    const double py = view.y2 - (static_cast<double>(row) / height) * dy;
    // An eighth of the span on each side makes a quarter in all: in -2..2, column 600 of 800 is
    // the point 1, giving 0.5..1.5.
    const double hx = dx * 0.125;
    const double hy = dy * 0.125;
    return ViewBounds{px - hx, hx + px, py - hy, py + hy};
}

ViewBounds ZoomOutBounds(const ViewBounds& view) {
    const double dx = view.x2 - view.x1;
    const double dy = view.y2 - view.y1;
    const double cx = dx * 0.5 + view.x1;
    const double cy = view.y2 - 0.5 * dy;
    // Twice the old span is half of the new one: -2..2 becomes -8..8.
    const double hx = dx + dx;
    const double hy = dy + dy;
    return {cx - hx, hx + cx, cy - hy, cy + hy};
}

std::optional<ViewBounds> PanBounds(const ViewBounds& view, char character) {
    const double dx = view.x2 - view.x1;
    const double dy = view.y2 - view.y1;
    double cx = dx * 0.5 + view.x1;
    double cy = view.y2 - dy * 0.5;
    switch (character) {
        case 'w': cy = cy + dy * 0.25; break;
        case 'a': cx = cx - dx * 0.25; break;
        case 's': cy = cy - dy * 0.25; break;
        case 'd': cx = cx + dx * 0.25; break;
        default: return std::nullopt;
    }
    // The span is kept while the centre moves: "d" takes -2..2 to -1..3.
    return ViewBounds{cx - dx * 0.5, dx * 0.5 + cx, cy - dy * 0.5, dy * 0.5 + cy};
}

}  // namespace quorrals
