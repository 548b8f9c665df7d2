// Geometry of the animated move between two views: where the new view lies in the old picture,
// and the two rectangles of every frame (A, the old picture; B, the new one) in client pixels,
// origin top left, y downwards.
#pragma once

#include <cstdint>

#include "engine/settings.h"
#include "present/render_target_types.h"

namespace quorrals {

// The new view inside the old picture, in old-picture pixels measured from its top-left corner,
// with the reciprocals of its size that every frame scales by.
struct TransitionPath {
    double width;   // the client size, W and H
    double height;
    double px1;     // left edge of the new view
    double py1;     // top edge of the new view
    double pw;      // its width and height
    double ph;
    double inversePw;
    double inversePh;
};

// Computed from the old view before it is replaced.
TransitionPath PlanTransition(const ViewBounds& oldView, const ViewBounds& newView,
                              std::uint16_t width, std::uint16_t height);

// Whether a path can be animated at all: a finite placement of some size inside a window of some
// size. Views whose span has shrunk to zero (after the deepest zoom) give none.
bool HasTransition(const TransitionPath& path);

// Progress of frame i of n, i from 1 to n: the quotient in double, rounded to single precision.
float TransitionProgress(std::uint32_t frame, float frameCount);

struct TransitionFrame {
    TargetRect oldPicture;  // A
    TargetRect newPicture;  // B
    // While the old picture is shrinking (zooming out) it is drawn over the new one; otherwise
    // the new picture is drawn over the enlarged old one.
    bool newPictureFirst;
};

// The rectangles at progress t. Conversions to pixels truncate toward zero and saturate at the
// ends of the 32-bit range, so that any path, however degenerate, gives defined rectangles.
TransitionFrame FrameAt(const TransitionPath& path, float t, RenderTarget oldTarget,
                        RenderTarget newTarget);

// Rectangles beyond this many pixels from the window's origin only arise from degenerate views;
// the drawing calls are never asked to stretch a picture that far.
inline constexpr std::int64_t kMaxDrawableExtent = std::int64_t{1} << 24;

// A rectangle with some area whose edges all lie within kMaxDrawableExtent.
bool IsDrawable(const TargetRect& rect);

}  // namespace quorrals
