// Number to text and text to number, as the configuration window writes and reads them. The rules
// are built on exact digit generation and conversion (<charconv>) rather than on the C library's
// printf and strtod, whose rounding, exponent widths and accepted forms differ between libraries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorrals {

// value with significantDigits (taken within 1 to 17) significant digits: "1.", "0.5", "5.e-002",
// "12345678". The digits are first rounded to 17, then those to significantDigits, each time
// rounding half up at the next digit. Exponent form below 0.1 and from 10^significantDigits, with a
// sign and three exponent digits; trailing fraction zeros go, the point always stays.
// Non-finite values read "1.#INF", "-1.#INF", "-1.#IND" (the default not-a-number of invalid
// operations) and "1.#QNAN" / "-1.#QNAN" (any other not-a-number).
std::string FormatGeneral(double value, int significantDigits);

// The "%g" form: 6 significant digits, exponent form when the rounded exponent is below -4 or at
// least 6 ("1e+006", "1.5e-005"), trailing zeros and a bare point removed ("-2", "0").
std::string FormatShortGeneral(double value);

// The longest numeric prefix of text after leading white space: optional sign, digits with at most
// one point (at least one digit), an optional exponent led by "e", "E", "d" or "D". length counts
// the characters read, white space included; it is 0, and value 0, when there is no number.
struct RealPrefix {
    double value;
    std::size_t length;
};
RealPrefix ParseRealPrefix(std::string_view text);

// The value of ParseRealPrefix: the nearest double, 0 for text without a number, a signed infinity
// beyond the double range and 0 below it. Hexadecimal, "inf" and "nan" are not numbers.
double ParseReal(std::string_view text);

}  // namespace quorrals
