// Writes of the shader constant registers. A null device (no complete set) writes nothing.
#pragma once

#include <cstdint>

#include <d3d9.h>

#include "engine/settings.h"
#include "viewer/render/shader_constants.h"

namespace quorrals {

// c0 to c5, then i0.
void SendShaderConstants(IDirect3DDevice9* device, const ShaderConstants& constants);
// c0.
void SendViewConstant(IDirect3DDevice9* device, const ViewBounds& bounds);
// c3, then i0.
void SendIterationConstants(IDirect3DDevice9* device, std::int32_t iterations);

}  // namespace quorrals
