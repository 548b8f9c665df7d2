// Steps of the Direct3D set-up that live in their own files: the shader and the palette texture.
#pragma once

#include <d3d9.h>

namespace quorrals {

// Assembles the shader file from the current directory and binds the shader; null on success.
// A file that does not assemble, or whose includes or macros would never end, shows the
// assembler's messages (and the reason it was refused) first.
const char* AssemblePixelShader(IDirect3DDevice9* device);

// Builds the palette texture from the in-memory bitmap and binds it to sampler 0 with linear
// filtering; null on success.
const char* CreatePaletteTexture(IDirect3DDevice9* device);

}  // namespace quorrals
