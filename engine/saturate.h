// Float-to-integer conversions that truncate toward zero like a C cast but are defined for every
// input: values beyond the target range clamp to its ends and not-a-number gives 0.
#pragma once

#include <cstdint>
#include <limits>

namespace quorrals {

inline std::uint32_t SaturateToUint32(double value) {
    if (!(value > 0.0)) return 0;  // also not-a-number
    if (value >= 4294967296.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

inline std::int32_t SaturateToInt32(double value) {
    if (value != value) return 0;
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    if (value >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace quorrals
