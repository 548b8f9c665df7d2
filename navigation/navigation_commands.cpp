// The commands compute the new view and hand it to AnimateToView; the detail keys recompute and
// present at once.
#include "navigation/navigation_commands.h"

#include "config/config_window.h"
#include "explorer/refresh_image.h"
#include "explorer/runtime_state.h"
#include "navigation/animate_to_view.h"
#include "navigation/view_commands.h"
#include "present/render_target.h"

namespace quorrals {

namespace {

void MoveTo(HWND window, const ViewBounds& view, std::uint32_t frames) {
    AnimateToView(view.x1, view.x2, view.y1, view.y2, window, frames);
}

// RefreshImage takes no arguments, so the new detail must be in explorerSettings before it runs;
// presenting comes last, to show the recomputed picture.
void SetDetail(HWND window, std::uint32_t detail) {
    explorerSettings.detail = detail;
    ShowDetail(detail);
    RefreshImage();
    PresentImage(window);
}

}  // namespace

void ZoomIn(HWND window, std::uint16_t column, std::uint16_t row) {
    std::optional<ViewBounds> view = ZoomInBounds(explorerSettings.bounds, explorerSettings.width,
                                                  explorerSettings.height, column, row);
    // Empty when the client area has no pixels: the click then changes neither the settings nor
    // the picture.
    if (view) MoveTo(window, *view, explorerSettings.animationFrames);
}

void ZoomOut(HWND window) {
    MoveTo(window, ZoomOutBounds(explorerSettings.bounds), explorerSettings.animationFrames);
}

void PanView(HWND window, char character) {
    std::optional<ViewBounds> view = PanBounds(explorerSettings.bounds, character);
    // The integer division turns 60 frames into 6 and fewer than 10 into 0; with 0 the transition
    // loop draws nothing and the new picture is presented at once.
    if (view) MoveTo(window, *view, PanFrames(explorerSettings.animationFrames));
}

void DoubleDetail(HWND window) { SetDetail(window, DoubledDetail(explorerSettings.detail)); }

// Halving and then doubling need not return to the start: 5 gives 2, then 4.
void HalveDetail(HWND window) { SetDetail(window, HalvedDetail(explorerSettings.detail)); }

}  // namespace quorrals
