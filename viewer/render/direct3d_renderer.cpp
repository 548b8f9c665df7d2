/*
 * Builds, draws with and releases the viewer's Direct3D objects, all kept in the shared
 * rendererState. SetupDirect3D releases the old set and creates the interface, device, quad,
 * shader and palette in that order, stopping at the first failure. Drawing gets its device through
 * CompleteDevice, which withholds it while the set is incomplete or lost. RenderFrame marks the
 * loss, and the next set-up clears that mark through ReleaseAll.
 */
#include "viewer/render/direct3d_renderer.h"

#include <d3dx9.h>

#include <cstring>

#include "viewer/render/constant_writes.h"
#include "viewer/render/failure_texts.h"
#include "viewer/render/setup_steps.h"

namespace quorrals {

RendererState rendererState;

namespace {

// Position and texture coordinate: D3DFVF_XYZ | D3DFVF_TEX1.
struct QuadVertex {
    float x, y, z;
    float u, v;
};
// Five floats without padding: the size is also the stream stride, and the field order must match
// kQuadFormat.
static_assert(sizeof(QuadVertex) == 20);

constexpr DWORD kQuadFormat = D3DFVF_XYZ | D3DFVF_TEX1;
constexpr UINT kQuadBytes = 4 * sizeof(QuadVertex);
// Version 2.1 is the least the shader needs (ps_2_x flow control).
constexpr DWORD kLeastPixelShaderVersion = D3DPS_VERSION(2, 1);

// Takes the pointer by reference to null it, so releasing twice, or releasing a set that was only
// partly built, does no harm.
template <typename T>
void ReleaseAndClear(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// Falls back to the reference rasterizer when the hardware's abilities cannot be read or its pixel
// shader version is too low. Versions compare as plain numbers because the major part sits above
// the minor one: 2.0 is below 2.1, and 3.0 is above it.
D3DDEVTYPE ChooseDeviceType(IDirect3D9* direct3d) {
    D3DCAPS9 caps;
    std::memset(&caps, 0, sizeof caps);
    if (FAILED(direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps))) return D3DDEVTYPE_REF;
    return caps.PixelShaderVersion < kLeastPixelShaderVersion ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL;
}

const char* CreateDevice(HWND window) {
    D3DDEVTYPE type = ChooseDeviceType(rendererState.direct3d);
    D3DDISPLAYMODE mode;
    std::memset(&mode, 0, sizeof mode);
    if (FAILED(rendererState.direct3d->GetAdapterDisplayMode(0, &mode))) {
        return FailureText(ViewerFailure::DisplayMode);
    }
    // Zero width and height take the client size of the window.
    D3DPRESENT_PARAMETERS parameters;
    // Zeroing also leaves the automatic depth buffer off, which is why DrawScene clears the colour
    // target alone.
    std::memset(&parameters, 0, sizeof parameters);
    parameters.BackBufferFormat = mode.Format;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    if (FAILED(rendererState.direct3d->CreateDevice(0, type, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                                    &parameters, &rendererState.device))) {
        return FailureText(ViewerFailure::Device);
    }
    return nullptr;
}

// Corners in the order top left, top right, bottom right, bottom left: a fan of two triangles that
// covers the back buffer, u to the right and v downwards.
const char* CreateQuad(float w, float h) {
    const QuadVertex vertices[4] = {
        {-w, h, 1.0f, 0.0f, 0.0f},
        {w, h, 1.0f, 1.0f, 0.0f},
        {w, -h, 1.0f, 1.0f, 1.0f},
        {-w, -h, 1.0f, 0.0f, 1.0f},
    };
    IDirect3DDevice9* device = rendererState.device;
    void* memory = nullptr;
    // The order of the tests matters: Lock runs only after the buffer exists. The default pool
    // ties the buffer to the device, so it has to be released and made again when a lost device is
    // replaced.
    if (FAILED(device->CreateVertexBuffer(kQuadBytes, D3DUSAGE_WRITEONLY, kQuadFormat, D3DPOOL_DEFAULT,
                                          &rendererState.quad, nullptr)) ||
        FAILED(rendererState.quad->Lock(0, kQuadBytes, &memory, 0))) {
        return FailureText(ViewerFailure::VertexBuffer);
    }
    std::memcpy(memory, vertices, kQuadBytes);
    if (FAILED(rendererState.quad->Unlock()) || FAILED(device->SetFVF(kQuadFormat)) ||
        FAILED(device->SetStreamSource(0, rendererState.quad, 0, sizeof(QuadVertex)))) {
        return FailureText(ViewerFailure::PopulateVertexBuffer);
    }
    return nullptr;
}

void SetTransforms(IDirect3DDevice9* device, float width, float height) {
    D3DXMATRIX projection;
    // The depth range is 0 to 1, so the quad's z of 1 lies exactly on the far plane and is still
    // drawn.
    D3DXMatrixOrthoLH(&projection, width, height, 0.0f, 1.0f);
    D3DMATRIX identity;
    std::memset(&identity, 0, sizeof identity);
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
}

void ReleaseAll() {
    ReleaseAndClear(rendererState.quad);
    ReleaseAndClear(rendererState.device);
    ReleaseAndClear(rendererState.direct3d);
    rendererState.complete = false;
    rendererState.lost = false;
}

// On failure the objects made so far stay in rendererState. They are not used for drawing, because
// complete stays false, and the next SetupDirect3D call releases them.
const char* CreateAll(HWND window, const ViewerState& view) {
    rendererState.direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!rendererState.direct3d) return FailureText(ViewerFailure::Interface);
    if (const char* failure = CreateDevice(window)) return failure;
    float width = static_cast<float>(view.width);
    float height = static_cast<float>(view.height);
    // Half sizes, because the projection is centred on the origin: a 640 by 480 view puts the
    // corners at 320 and 240 either side of zero, which map to the edges of the back buffer.
    if (const char* failure = CreateQuad(width * 0.5f, height * 0.5f)) return failure;
    IDirect3DDevice9* device = rendererState.device;
    if (const char* failure = AssemblePixelShader(device)) return failure;
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    SetTransforms(device, width, height);
    if (const char* failure = CreatePaletteTexture(device)) return failure;
    // Uses the device directly, since CompleteDevice still returns null until SetupDirect3D has
    // set complete.
    SendShaderConstants(device, MakeShaderConstants(view.bounds, view.iterations));
    return nullptr;
}

}  // namespace

const char* SetupDirect3D(HWND window, bool create, const ViewerState& view) {
    // Releasing first means a set-up never leaves an earlier set behind.
    ReleaseAll();
    if (!create) return nullptr;
    const char* failure = CreateAll(window, view);
    rendererState.complete = failure == nullptr;
    return failure;
}

IDirect3DDevice9* CompleteDevice() {
    return rendererState.complete && !rendererState.lost ? rendererState.device : nullptr;
}

void DrawScene() {
    IDirect3DDevice9* device = CompleteDevice();
    if (!device) return;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    device->BeginScene();
    // The count is of triangles, not vertices: a fan of four corners makes two. The vertex format
    // and stream were set once by CreateQuad and stay in force on the device.
    device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    device->EndScene();
}

void RenderFrame() {
    IDirect3DDevice9* device = CompleteDevice();
    if (!device) return;
    DrawScene();
    // Once lost is set, later calls return early at CompleteDevice instead of drawing to a device
    // that cannot present.
    if (device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
        rendererState.lost = true;
    }
}

bool LostDeviceRecoverable() {
    // A result other than "still lost" counts as recoverable, including the one that says the
    // device is ready to be reset. Without a device the answer is false.
    return rendererState.device && rendererState.device->TestCooperativeLevel() != D3DERR_DEVICELOST;
}

}  // namespace quorrals
