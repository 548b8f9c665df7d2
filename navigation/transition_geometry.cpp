/*
 * Turns two views into the rectangles of an animated move, by pure arithmetic on its arguments.
 * PlanTransition fixes the path once, HasTransition must accept it before frames are made from it,
 * and FrameAt then gives both rectangles for each progress value. IsDrawable filters single
 * rectangles afterwards.
 */
#include "navigation/transition_geometry.h"

#include <cmath>

#include "engine/saturate.h"

namespace quorrals {

TransitionPath PlanTransition(const ViewBounds& oldView, const ViewBounds& newView,
                              std::uint16_t width, std::uint16_t height) {
    TransitionPath path{};
    path.width = width;
    path.height = height;
    const double ix = 1.0 / (oldView.x2 - oldView.x1);
    const double iy = 1.0 / (oldView.y2 - oldView.y1);
    path.px1 = ((newView.x1 - oldView.x1) * path.width) * ix;
    // Rows count down from y2, so the top edge comes from the difference of the y2 values.
    path.py1 = ((oldView.y2 - newView.y2) * path.height) * iy;
    path.pw = ((newView.x2 - newView.x1) * path.width) * ix;
    path.ph = ((newView.y2 - newView.y1) * path.height) * iy;
    path.inversePw = 1.0 / path.pw;
    path.inversePh = 1.0 / path.ph;
    return path;
}

bool HasTransition(const TransitionPath& path) {
    // An old view of zero span makes the reciprocals infinite and the placement infinite or NaN,
    // which isfinite rejects; a new view of zero span gives pw or ph 0.
    return path.width > 0.0 && path.height > 0.0 && std::isfinite(path.px1) &&
           std::isfinite(path.py1) && std::isfinite(path.pw) && std::isfinite(path.ph) &&
           path.pw > 0.0 && path.ph > 0.0;
}

float TransitionProgress(std::uint32_t frame, float frameCount) {
    return static_cast<float>(static_cast<double>(frame) / static_cast<double>(frameCount));
}

TransitionFrame FrameAt(const TransitionPath& path, float t, RenderTarget oldTarget,
                        RenderTarget newTarget) {
    const double progress = t;
    const double width = path.width;
    const double height = path.height;
    const double cw = (width - path.pw) * progress + path.pw;
    const double ch = (height - path.ph) * progress + path.ph;
    const double ox = path.px1 * (1.0 - progress);
    const double oy = (1.0 - progress) * path.py1;
    const double sx = path.inversePw * cw;
    const double sy = path.inversePh * ch;

    TransitionFrame frame{};
    // The old picture is scaled and shifted so that the new view's place in it stays under the new
    // picture. With width 800, px1 300 and pw 200, halfway gives ox 150, cw 500 and sx 2.5: the
    // old picture starts at -600 and is 2000 wide, and 300 * 2.5 - 600 is 150 again.
    frame.oldPicture = {SaturateToInt32(((ox - path.px1) * path.inversePw) * width),
                        SaturateToInt32(((oy - path.py1) * path.inversePh) * height),
                        SaturateToInt32(width * sx), SaturateToInt32(sy * height), oldTarget};
    frame.newPicture = {SaturateToInt32(ox), SaturateToInt32(oy), SaturateToInt32(cw),
                        SaturateToInt32(ch), newTarget};
    frame.newPictureFirst = sx < 1.0;
    return frame;
}

bool IsDrawable(const TargetRect& rect) {
    const auto within = [](std::int64_t value) {
        return value >= -kMaxDrawableExtent && value <= kMaxDrawableExtent;
    };
    // FrameAt can saturate both x and w at the 32-bit limit, so the sum needs 64 bits.
    const std::int64_t right = std::int64_t{rect.x} + rect.w;
    const std::int64_t bottom = std::int64_t{rect.y} + rect.h;
    return rect.w > 0 && rect.h > 0 && within(rect.x) && within(rect.y) && within(right) &&
           within(bottom);
}

}  // namespace quorrals
