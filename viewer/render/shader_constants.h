// The pixel-shader constant registers the viewer hands to its shader: the view, fixed helpers,
// the iteration count, the bailout and the smoothing constants in single precision.
#pragma once

#include <array>
#include <cstdint>

#include "engine/settings.h"

namespace quorrals {

using FloatRegister = std::array<float, 4>;
using IntRegister = std::array<std::int32_t, 4>;

inline constexpr int kShaderFloatRegisters = 6;
inline constexpr int kViewRegister = 0;
inline constexpr int kIterationRegister = 3;

struct ShaderConstants {
    std::array<FloatRegister, kShaderFloatRegisters> c;  // c0 to c5
    IntRegister i0;
};

// c0: width and height of the view, the imaginary part at the top edge, the real part at the left.
FloatRegister ViewConstant(const ViewBounds& bounds);
// c3: (1, 1, 0, iterations as float).
FloatRegister IterationConstant(std::int32_t iterations);
// i0: (iterations, 0, 0, 0).
IntRegister LoopConstant(std::int32_t iterations);

ShaderConstants MakeShaderConstants(const ViewBounds& bounds, std::int32_t iterations);

}  // namespace quorrals
