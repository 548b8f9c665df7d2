// The character classes of the C locale that the readers of typed text use, without <cctype>,
// whose answers depend on the locale and whose argument must not be a negative char.
#pragma once

namespace quorrals {

// ' ', '\t', '\n', '\v', '\f', '\r'.
constexpr bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace quorrals
