// The viewer's moves of the view: one step of the continuous zoom about the cursor, the pans and
// the iteration keys.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/settings.h"
#include "viewer/shell/viewer_state.h"

namespace quorrals {

inline constexpr double kZoomInFactor = 1.0 / 1.03;
inline constexpr double kZoomOutFactor = 1.03;

// The left button zooms in whether or not the right one is held too; none held gives no step.
std::optional<double> ZoomFactorFor(bool leftHeld, bool rightHeld);

// Whether the client position (px, py) lies on the client area: 0 <= px < width, 0 <= py < height.
bool CursorInClient(std::int32_t px, std::int32_t py, std::uint32_t width, std::uint32_t height);

// Scales the view by k about the plane point under the client position (px, py), which stays
// under it.
ViewBounds ZoomStep(const ViewBounds& bounds, std::int32_t px, std::int32_t py, std::uint32_t width,
                    std::uint32_t height, double k);

enum class PanDirection { Up, Down, Left, Right };

// Moves the view by a quarter of its width or height; "up" shows what lies above on the screen,
// that is smaller imaginary parts.
ViewBounds PanView(const ViewBounds& bounds, PanDirection direction);

// Doubling saturates at the ends of the 32-bit range instead of overflowing; halving truncates
// toward zero.
std::int32_t DoubleIterations(std::int32_t iterations);
std::int32_t HalveIterations(std::int32_t iterations);

enum class KeyEffect { None, View, Iterations };

// Applies the key typed into the viewer ("w", "a", "s", "d", "=", "-") and tells which constants
// it changed.
KeyEffect ApplyViewerKey(ViewerState& state, char key);

}  // namespace quorrals
