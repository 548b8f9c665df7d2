/*
 * Packs the view bounds, the iteration count and the escape constants into the shader's register
 * values. MakeShaderConstants fills the complete set and takes c0, c3 and i0 from the same
 * functions that give those registers singly.
 */
#include "viewer/render/shader_constants.h"

#include <numbers>

#include "engine/escape.h"

namespace quorrals {

namespace {

// One palette pass of twelve texels spans 240 escape iterations, 20 per texel.
constexpr double kPaletteTextureScale = 1.0 / 240.0;

float Single(double value) { return static_cast<float>(value); }

}  // namespace

FloatRegister ViewConstant(const ViewBounds& bounds) {
    // Subtracted in double and narrowed afterwards: the difference of two already rounded floats
    // would lose digits in a narrow view.
    return {Single(bounds.x2 - bounds.x1), Single(bounds.y2 - bounds.y1), Single(bounds.y1),
            Single(bounds.x1)};
}

FloatRegister IterationConstant(std::int32_t iterations) {
    // Exact up to 16777216; above that a float rounds, so 2147483647 becomes 2147483648.
    return {1.0f, 1.0f, 0.0f, static_cast<float>(iterations)};
}

IntRegister LoopConstant(std::int32_t iterations) { return {iterations, 0, 0, 0}; }

ShaderConstants MakeShaderConstants(const ViewBounds& bounds, std::int32_t iterations) {
    ShaderConstants constants{};
    constants.c[0] = ViewConstant(bounds);
    constants.c[1] = {1.0f, 0.0f, 1.0f, -1.0f};
    constants.c[2] = {0.0f, 1.0f, 0.0f, 2.0f};
    constants.c[3] = IterationConstant(iterations);
    constants.c[4] = {Single(kBailout), Single(kPaletteTextureScale), Single(kSmoothingOffset),
                      -Single(kSmoothingFactor)};
    constants.c[5] = {Single(std::numbers::ln2), 0.0f, 0.0f, 0.0f};
    constants.i0 = LoopConstant(iterations);
    return constants;
}

}  // namespace quorrals
