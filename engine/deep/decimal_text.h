// Decimal numbers as text, taken apart once for both kinds of numbers of the deep mode (the
// fixed point of centres and constants, FloatExp of radii): an optional sign, digits with at most
// one point among them (at least one digit), and an optional exponent of "e" or "E", an optional
// sign and at least one digit. Nothing else: no spaces, "inf", "nan" or hexadecimal.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorrals {

// Exponents up to this in magnitude are read exactly; larger ones are held at one more. Every
// number's range ends far inside: such a text is too large for any of them or, with a negative
// exponent, below all their precision.
inline constexpr std::int64_t kDecimalExponentLimit = 1000000000;

struct DecimalText {
    bool negative = false;
    std::string_view whole;     // the digits before the point
    std::string_view fraction;  // the digits after it
    std::int64_t exponent = 0;  // held within plus or minus kDecimalExponentLimit + 1
};

// The parts of `text`; false (out untouched) when it is no such number.
bool ScanDecimal(std::string_view text, DecimalText& out);

}  // namespace quorrals
