/*
 * Copies shader constants into the device's registers, either the full set or just the registers
 * that a changed view or iteration count affects.
 */
#include "viewer/render/constant_writes.h"

namespace quorrals {

void SendShaderConstants(IDirect3DDevice9* device, const ShaderConstants& constants) {
    if (!device) return;
    // The count is in registers of four floats, read on from c[0] without a gap.
    device->SetPixelShaderConstantF(0, constants.c[0].data(), kShaderFloatRegisters);
    device->SetPixelShaderConstantI(0, constants.i0.data(), 1);
}

void SendViewConstant(IDirect3DDevice9* device, const ViewBounds& bounds) {
    if (!device) return;
    FloatRegister c0 = ViewConstant(bounds);
    device->SetPixelShaderConstantF(kViewRegister, c0.data(), 1);
}

void SendIterationConstants(IDirect3DDevice9* device, std::int32_t iterations) {
    if (!device) return;
    FloatRegister c3 = IterationConstant(iterations);
    // Both registers derive from the same count, so they are sent together.
    IntRegister i0 = LoopConstant(iterations);
    device->SetPixelShaderConstantF(kIterationRegister, c3.data(), 1);
    device->SetPixelShaderConstantI(0, i0.data(), 1);
}

}  // namespace quorrals
