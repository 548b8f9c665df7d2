// The pixel shader, assembled from its text file at every set-up.
#include <windows.h>

#include <d3dx9.h>

#include <string>

#include "viewer/render/failure_texts.h"
#include "viewer/render/macro_recursion.h"
#include "viewer/render/setup_steps.h"
#include "viewer/render/shader_include.h"

namespace quorrals {

namespace {

void Release(ID3DXBuffer* buffer) {
    if (buffer) buffer->Release();
}

const char* ReportAssemblyFailure(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), kShaderErrorCaption, MB_OK);
    return FailureText(ViewerFailure::ShaderAssembly);
}

// Why the include handler refused a file, if it did, and then the assembler's messages, which
// for a refused include repeat only that the file could not be opened.
std::string FailureMessages(ID3DXBuffer* messages, const std::string& refusal) {
    std::string text = refusal;
    if (messages) {
        if (!text.empty()) text += '\n';
        text.append(static_cast<const char*>(messages->GetBufferPointer()), messages->GetBufferSize());
    }
    return text;
}

}  // namespace

const char* AssemblePixelShader(IDirect3DDevice9* device) {
    // The shader file's own macros are checked before the assembler reads it; those of the files
    // it includes, as the include handler opens them.
    std::string source;
    if (ReadWholeFile(kShaderFileName, source)) {
        if (auto macro = FindRecursiveMacro(source)) {
            return ReportAssemblyFailure(RecursiveMacroMessage(kShaderFileName, *macro));
        }
    }

    ShaderIncludeHandler includes;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    HRESULT result = D3DXAssembleShaderFromFileA(kShaderFileName, nullptr, &includes, 0, &code, &messages);
    if (FAILED(result)) {
        // The assembler gives the same code for a missing and a malformed file; only a malformed
        // one comes with messages.
        Release(code);
        if (!messages && includes.Refusal().empty()) return FailureText(ViewerFailure::ShaderFile);
        std::string text = FailureMessages(messages, includes.Refusal());
        Release(messages);
        return ReportAssemblyFailure(text);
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

}  // namespace quorrals
