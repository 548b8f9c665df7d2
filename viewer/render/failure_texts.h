// Every text the viewer shows when it cannot start, and the captions and titles of its windows,
// in one place so that the program and its tests read the same table.
#pragma once

namespace quorrals {

enum class ViewerFailure {
    WindowClass,
    Interface,
    DisplayMode,
    Device,
    VertexBuffer,
    PopulateVertexBuffer,
    ShaderFile,
    ShaderAssembly,
    ShaderCreate,
    Palette,
};

// The texts are the program's established wording, "initate" included.
inline constexpr const char* kViewerFailureTexts[] = {
    "Cannot register windows class",
    "Cannot create DirectX Interface",
    "Cannot query display mode",
    "Cannot create DirectX Device",
    "Cannot create vertex buffer",
    "Cannot populate vertex buffer",
    "Cannot find pixel shader file",
    "Cannot create pixel shader",
    "Cannot initate pixel shader",
    "Cannot create palette",
};

constexpr const char* FailureText(ViewerFailure failure) {
    return kViewerFailureTexts[static_cast<int>(failure)];
}

inline constexpr const char* kStartupErrorCaption = "Error";
inline constexpr const char* kShaderErrorCaption = "Pixel Shader Error";
inline constexpr const char* kViewerTitle = "Quorral Pixel Shader Test";
inline constexpr const char* kZoomTitlePrefix = "Quorral @ ";
inline constexpr const char* kViewerClassName = "Quorral";
inline constexpr const char* kShaderFileName = "QuorralPixelShader.ps";

}  // namespace quorrals
