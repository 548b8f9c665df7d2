/*
 * Reads the files the assembler asks for and keeps each accepted one in memory from Open until
 * Close. The address of a file's text is its identity: the assembler hands it back as the parent
 * of a nested include, which yields the path and depth of the new file, and again to release it.
 */
#include "viewer/render/shader_include.h"

#include <algorithm>

#include "viewer/render/include_rules.h"
#include "viewer/render/macro_recursion.h"

namespace quorrals {

bool ReadWholeFile(const std::string& path, std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Cleared only once the file is open, so a missing file leaves the caller's text as it was.
    text.clear();
    char buffer[4096];
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the file; a failed read ends the loop too,
    // but makes the result false.
    bool read = true;
    while ((read = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    return read;
}

const ShaderIncludeHandler::OpenFile* ShaderIncludeHandler::FindOpen(const void* data) const {
    for (const auto& file : open_) {
        if (file->text.data() == data) return file.get();
    }
    return nullptr;
}

// The assembler asks for the shader file itself here too (with no parent) on some platforms,
// and for every #include with the data of the including file as parent.
HRESULT ShaderIncludeHandler::Open(D3DXINCLUDE_TYPE, const char* name, const void* parentData, const void** data,
                                   UINT* bytes) {
    const OpenFile* parent = FindOpen(parentData);
    // Allocated on its own so that the text keeps its address while open_ grows: a short string
    // may hold its characters inside the object, and moving it would break the pointer given to
    // the assembler.
    auto file = std::make_unique<OpenFile>();
    file->path = IncludePath(parent ? parent->path : std::string(), name);
    file->depth = parent ? parent->depth + 1 : 1;
    if (!IncludeAllowed(file->depth, filesOpened_)) {
        refusal_ = file->path + ": includes nest deeper than " + std::to_string(kMaxIncludeDepth) +
                   " files or open more than " + std::to_string(kMaxIncludedFiles) +
                   " in all; does a file include itself?";
        return E_FAIL;
    }
    if (!ReadWholeFile(file->path, file->text)) return E_FAIL;
    if (auto macro = FindRecursiveMacro(file->text)) {
        refusal_ = RecursiveMacroMessage(file->path, *macro);
        return E_FAIL;
    }
    // Close does not lower this count, so it limits the files opened in all, not those open at
    // once.
    ++filesOpened_;
    *data = file->text.data();
    *bytes = static_cast<UINT>(file->text.size());
    open_.push_back(std::move(file));
    return S_OK;
}

HRESULT ShaderIncludeHandler::Close(const void* data) {
    open_.erase(std::remove_if(open_.begin(), open_.end(),
                               [data](const std::unique_ptr<OpenFile>& file) { return file->text.data() == data; }),
                open_.end());
    return S_OK;
}

}  // namespace quorrals
