// The palette texture: twelve texels, one per palette entry, sampled with linear filtering.
#include <windows.h>

#include <d3dx9.h>

#include <cstdint>
#include <vector>

#include "viewer/render/failure_texts.h"
#include "viewer/render/palette_bitmap.h"
#include "viewer/render/setup_steps.h"

namespace quorrals {

namespace {

bool BindPalette(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
    return SUCCEEDED(device->SetTexture(0, texture)) &&
           SUCCEEDED(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR)) &&
           SUCCEEDED(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR));
}

}  // namespace

const char* CreatePaletteTexture(IDirect3DDevice9* device) {
    std::vector<std::uint8_t> bitmap = MakePaletteBitmap();
    IDirect3DTexture9* texture = nullptr;
    HRESULT result = D3DXCreateTextureFromFileInMemoryEx(
        device, bitmap.data(), static_cast<UINT>(bitmap.size()), 12, 1, 1, 0, D3DFMT_X8R8G8B8,
        D3DPOOL_DEFAULT, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, nullptr, nullptr, &texture);
    if (FAILED(result)) return FailureText(ViewerFailure::Palette);
    bool bound = BindPalette(device, texture);
    // Bound, the device keeps the texture alive until the device goes.
    texture->Release();
    return bound ? nullptr : FailureText(ViewerFailure::Palette);
}

}  // namespace quorrals
