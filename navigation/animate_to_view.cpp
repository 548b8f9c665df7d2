// The move to a new view: the new picture is computed into a second render target while the old
// one stays on screen, then the frames stretch both from the placement of the new view inside the
// old picture to the whole window.
#include "navigation/animate_to_view.h"

#include "config/config_window.h"
#include "explorer/refresh_image.h"
#include "explorer/runtime_state.h"
#include "navigation/transition_geometry.h"
#include "present/render_target.h"

namespace quorrals {

namespace {

void ShowAndStoreBounds(const ViewBounds& view) {
    ShowBounds(view.x1, view.x2, view.y1, view.y2);
    explorerSettings.bounds = view;
}

// Rectangles that degenerate views push out of any sensible range are left out of the frame.
void DrawIfDrawable(const TargetRect& rect, RenderTarget backBuffer) {
    if (IsDrawable(rect)) DrawTargetRect(rect, backBuffer);
}

void PlayTransition(const TransitionPath& path, HWND window, std::uint32_t frames,
                    RenderTarget oldTarget, RenderTarget backBuffer) {
    HDC windowDc = GetDC(window);
    const float frameCount = static_cast<float>(frames);
    // 64-bit counter: a count of 2^32 - 1 frames must still end.
    for (std::uint64_t i = 1; i <= frames; ++i) {
        const float t = TransitionProgress(static_cast<std::uint32_t>(i), frameCount);
        const TransitionFrame frame = FrameAt(path, t, oldTarget, explorerRuntime.currentTarget);
        BeginTransitionFrame();
        if (frame.newPictureFirst) {
            DrawIfDrawable(frame.newPicture, backBuffer);
            DrawIfDrawable(frame.oldPicture, backBuffer);
        } else {
            DrawIfDrawable(frame.oldPicture, backBuffer);
            DrawIfDrawable(frame.newPicture, backBuffer);
        }
        EndTransitionFrame(windowDc, backBuffer);
    }
    ReleaseDC(window, windowDc);
}

void MoveWithoutAnimation(const ViewBounds& oldView, const ViewBounds& newView, HWND window) {
    ShowAndStoreBounds(newView);
    // Without a new picture the view stays where the picture on screen shows it.
    if (!TryRefreshImage()) ShowAndStoreBounds(oldView);
    PresentImage(window);
}

}  // namespace

void AnimateToView(double nx1, double nx2, double ny1, double ny2, HWND window,
                   std::uint32_t frames) {
    const ViewBounds oldView = explorerSettings.bounds;
    const ViewBounds newView{nx1, nx2, ny1, ny2};
    const TransitionPath path =
        PlanTransition(oldView, newView, explorerSettings.width, explorerSettings.height);
    if (!explorerSettings.animationEnabled) {
        MoveWithoutAnimation(oldView, newView, window);
        return;
    }

    const RenderTarget oldTarget = explorerRuntime.currentTarget;
    explorerRuntime.currentTarget = CreateRenderTarget(window);
    // GDI composes each frame off screen, so that the window only ever receives whole frames.
    const RenderTarget backBuffer =
        explorerSettings.engine == RenderEngine::Gdi ? CreateRenderTarget(window) : 0;
    ShowAndStoreBounds(newView);

    if (TryRefreshImage()) {
        // A view of zero span has no place in the old picture: the new one is shown at once.
        if (HasTransition(path)) PlayTransition(path, window, frames, oldTarget, backBuffer);
        DestroyRenderTarget(oldTarget);
    } else {
        // Without a new picture the old one stays, with the view it shows.
        DestroyRenderTarget(explorerRuntime.currentTarget);
        explorerRuntime.currentTarget = oldTarget;
        ShowAndStoreBounds(oldView);
    }
    if (backBuffer != 0) DestroyRenderTarget(backBuffer);
    PresentImage(window);
}

}  // namespace quorrals
