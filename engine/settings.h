// The record that describes the explorer's picture, with its start-up defaults.
#pragma once

#include <cstdint>

#include "engine/view_bounds.h"

namespace quorrals {

enum class RenderEngine : std::int32_t { Gdi = 0, OpenGL = 1 };

struct ExplorerSettings {
    RenderEngine engine = RenderEngine::OpenGL;
    std::uint16_t width = 600;
    std::uint16_t height = 400;
    ViewBounds bounds;
    std::uint32_t detail = 200;
    std::uint32_t animationFrames = 120;
    bool animationEnabled = true;
    bool usePoint = true;
    double constantReal = 0.0;
    double constantImag = 0.0;
};

}  // namespace quorrals
