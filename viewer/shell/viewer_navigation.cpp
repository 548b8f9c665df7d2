/*
 * Computes new views and iteration counts from the cursor and the keys, without touching the
 * window or the device. ZoomStep and PanView return new bounds, while ApplyViewerKey changes the
 * state in place and leaves it to the caller to send the constants it names.
 */
#include "viewer/shell/viewer_navigation.h"

#include <limits>

namespace quorrals {

std::optional<double> ZoomFactorFor(bool leftHeld, bool rightHeld) {
    if (leftHeld) return kZoomInFactor;
    if (rightHeld) return kZoomOutFactor;
    return std::nullopt;
}

bool CursorInClient(std::int32_t px, std::int32_t py, std::uint32_t width, std::uint32_t height) {
    // The signs are tested before the casts, which would turn -1 into 4294967295.
    return px >= 0 && py >= 0 && static_cast<std::uint32_t>(px) < width &&
           static_cast<std::uint32_t>(py) < height;
}

ViewBounds ZoomStep(const ViewBounds& bounds, std::int32_t px, std::int32_t py, std::uint32_t width,
                    std::uint32_t height, double k) {
    double w = bounds.x2 - bounds.x1;
    double h = bounds.y2 - bounds.y1;
    // The cursor's share of the way across the view: 0 at the left or top edge, below 1 at the
    // other.
    double fx = px / static_cast<double>(width);
    double fy = py / static_cast<double>(height);
    double cx = bounds.x1 + fx * w;
    double cy = bounds.y1 + fy * h;
    ViewBounds next;
    // The fixed point keeps its share of the new width. With x from 0 to 4, px 150 of 600 and k
    // 0.5, fx is 0.25 and cx is 1; the new range is 0.5 to 2.5, where 1 again lies a quarter of
    // the way across.
    next.x1 = cx - fx * (w * k);
    next.x2 = cx + (1.0 - fx) * (w * k);
    next.y1 = cy - fy * (h * k);
    next.y2 = cy + (1.0 - fy) * (h * k);
    return next;
}

ViewBounds PanView(const ViewBounds& bounds, PanDirection direction) {
    double w = bounds.x2 - bounds.x1;
    double h = bounds.y2 - bounds.y1;
    double cx = bounds.x1 + w * 0.5;
    double cy = bounds.y2 - h * 0.5;
    // Only the centre moves, the size stays: with y from -1 to 1, Up takes cy from 0 to -0.5 and
    // gives -1.5 to 0.5.
    switch (direction) {
        case PanDirection::Up: cy = cy - h * 0.25; break;
        case PanDirection::Down: cy = cy + h * 0.25; break;
        case PanDirection::Left: cx = cx - w * 0.25; break;
        case PanDirection::Right: cx = cx + w * 0.25; break;
    }
    return {cx - w * 0.5, cx + w * 0.5, cy - h * 0.5, cy + h * 0.5};
}

std::int32_t DoubleIterations(std::int32_t iterations) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Tested before multiplying, since signed overflow is undefined: 1073741823 still doubles to
    // 2147483646, while 1073741824 gives 2147483647.
    if (iterations > kMax / 2) return kMax;
    if (iterations < kMin / 2) return kMin;
    return iterations * 2;
}

std::int32_t HalveIterations(std::int32_t iterations) { return iterations / 2; }

KeyEffect ApplyViewerKey(ViewerState& state, char key) {
    switch (key) {
        case '=': state.iterations = DoubleIterations(state.iterations); return KeyEffect::Iterations;
        case '-': state.iterations = HalveIterations(state.iterations); return KeyEffect::Iterations;
        case 'w': state.bounds = PanView(state.bounds, PanDirection::Up); return KeyEffect::View;
        case 's': state.bounds = PanView(state.bounds, PanDirection::Down); return KeyEffect::View;
        case 'a': state.bounds = PanView(state.bounds, PanDirection::Left); return KeyEffect::View;
        case 'd': state.bounds = PanView(state.bounds, PanDirection::Right); return KeyEffect::View;
        // Capital letters end here too; the state stays as it was.
        default: return KeyEffect::None;
    }
}

}  // namespace quorrals
