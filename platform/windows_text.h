// UTF-8 and the UTF-16 of the Windows API, both ways, and Windows error codes as messages.
#pragma once

#include <string>

namespace quorrals {

// Empty when the text is not valid in its encoding.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const wchar_t* text);

// The message of a GetLastError code: the C library's text for the errors it knows (the same words
// as on other systems), the system's own otherwise.
std::string WindowsErrorText(unsigned long error);

}  // namespace quorrals
