// How many significant digits the configuration window writes: the bounds, the zoom and the escape
// value with 15 (so a copied view is exact to 15 digits, not to the last bit), the constant with 8.
#pragma once

namespace quorrals {

inline constexpr int kBoundsDigits = 15;
inline constexpr int kConstantDigits = 8;

}  // namespace quorrals
