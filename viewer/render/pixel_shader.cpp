// The pixel shader, assembled from its text file at every set-up.
#include <windows.h>

#include <d3dx9.h>

#include <string>

#include "viewer/render/failure_texts.h"
#include "viewer/render/setup_steps.h"

namespace {

void Release(ID3DXBuffer* buffer) {
    if (buffer) buffer->Release();
}

}  // namespace

const char* AssemblePixelShader(IDirect3DDevice9* device) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    HRESULT result = D3DXAssembleShaderFromFileA(kShaderFileName, nullptr, nullptr, 0, &code, &messages);
    if (FAILED(result)) {
        // The assembler gives the same code for a missing and a malformed file; only a malformed
        // one comes with messages.
        Release(code);
        if (!messages) return FailureText(ViewerFailure::ShaderFile);
        std::string text(static_cast<const char*>(messages->GetBufferPointer()),
                         messages->GetBufferSize());
        Release(messages);
        MessageBoxA(nullptr, text.c_str(), kShaderErrorCaption, MB_OK);
        return FailureText(ViewerFailure::ShaderAssembly);
    }
    Release(messages);  // warnings of a file that assembled

    IDirect3DPixelShader9* shader = nullptr;
    result = device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader);
    Release(code);
    if (FAILED(result)) return FailureText(ViewerFailure::ShaderCreate);
    result = device->SetPixelShader(shader);
    // The device's binding keeps the shader alive until the device goes.
    shader->Release();
    if (FAILED(result)) return FailureText(ViewerFailure::ShaderCreate);
    return nullptr;
}
