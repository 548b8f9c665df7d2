// The include handler the viewer gives the shader assembler: it reads the files a shader file
// includes, within the limits of include_rules.h, and refuses files with a macro that expands
// into itself, which the assembler's preprocessor would follow until memory runs out.
#pragma once

#include <windows.h>

#include <d3dx9.h>

#include <memory>
#include <string>
#include <vector>

namespace quorrals {

// Reads a whole file; false when it cannot be opened or read.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& text);

class ShaderIncludeHandler : public ID3DXInclude {
public:
    STDMETHOD(Open)(D3DXINCLUDE_TYPE type, const char* name, const void* parentData, const void** data,
                    UINT* bytes) override;
    STDMETHOD(Close)(const void* data) override;

    // Why the handler refused a file the assembler asked for; empty when it refused none.
    const std::string& Refusal() const { return refusal_; }

private:
    struct OpenFile {
        std::string path;
        int depth;
        std::string text;
    };
    const OpenFile* FindOpen(const void* data) const;

    std::vector<std::unique_ptr<OpenFile>> open_;
    int filesOpened_ = 0;
    std::string refusal_;
};

}  // namespace quorrals
