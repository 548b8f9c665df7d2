// The explorer's window record as the engine's picture description.
#pragma once

#include <cstdint>

#include "engine/escape.h"
#include "engine/picture_description.h"
#include "engine/settings.h"

namespace quorrals {

// The byte order the explorer's engine uploads: display order for GDI, R, G, B in memory for OpenGL.
inline WordOrder WordOrderOf(RenderEngine engine) {
    return engine == RenderEngine::OpenGL ? WordOrder::Bgr : WordOrder::Rgb;
}

// The picture of the record's view and escape parameters at this size.
inline PictureDescription PictureOfSettings(const ExplorerSettings& settings, std::uint32_t width, std::uint32_t height) {
    return {settings.bounds, width, height, EscapeParamsOf(settings), WordOrderOf(settings.engine)};
}

// The same at the size of the record's window.
inline PictureDescription PictureOfSettings(const ExplorerSettings& settings) {
    return PictureOfSettings(settings, settings.width, settings.height);
}

}  // namespace quorrals
