/*
 * Converts text between UTF-8 and UTF-16 with one call that measures and a second that fills, and
 * words error codes by way of ErrnoOf or, failing that, the system's message table. That table's
 * text arrives as UTF-16 and passes through Utf8FromWide.
 */
#include "platform/windows_text.h"

#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <system_error>

namespace quorrals {

namespace {

// Zero means that no errno value matches, which sends WindowsErrorText to the system's message.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_CURRENT_DIRECTORY:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_INVALID_NAME:
            return EINVAL;
        default:
            return 0;
    }
}

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
    if (text.empty()) return {};
    // The explicit length keeps the terminator out of the count, so the string is sized to the
    // text alone. The flag makes malformed UTF-8 fail here instead of being replaced.
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
    // Callers see the same empty result for empty and for malformed text.
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Utf8FromWide(const wchar_t* text) {
    const int length = static_cast<int>(std::wcslen(text));
    if (length == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string WindowsErrorText(unsigned long error) {
    if (const int known = ErrnoOf(error)) return std::generic_category().message(known);
    wchar_t* message = nullptr;
    // With ALLOCATE_BUFFER the function stores the address of its own buffer in message, hence the
    // cast. IGNORE_INSERTS leaves placeholders such as %1 as they are, since no arguments are
    // passed for them.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text = length > 0 ? Utf8FromWide(message) : "error " + std::to_string(error);
    // Freed only after the text has been copied; on failure the pointer is still null, which
    // LocalFree accepts.
    LocalFree(message);
    // System messages usually end in a full stop and a line break, which would split the caller's
    // sentence.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

}  // namespace quorrals
