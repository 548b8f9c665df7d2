#include "config/number_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "config/text_chars.h"

namespace quorrals {

namespace {

constexpr int kExactDigits = 17;
constexpr int kShortDigits = 6;
// What x86 produces for invalid operations such as infinity minus infinity: sign and quiet bit set,
// payload zero.
constexpr std::uint64_t kDefaultNaNBits = 0xFFF8000000000000u;

// A decimal significand, leading digit first, and the power of ten of that leading digit.
struct DecimalDigits {
    std::string digits;
    int exponent;
};

// Every significant digit of a double's exact value fits in this many (the longest has 767).
constexpr int kAllDigits = 767;

// The first `count` digits, the next one deciding (5 and above round up). A carry out of the
// leading digit gives "100..." and raises the exponent.
DecimalDigits RoundDigits(const DecimalDigits& exact, int count) {
    DecimalDigits rounded{exact.digits.substr(0, static_cast<std::size_t>(count)), exact.exponent};
    if (static_cast<std::size_t>(count) >= exact.digits.size() ||
        exact.digits[static_cast<std::size_t>(count)] < '5') {
        return rounded;
    }
    for (std::size_t i = rounded.digits.size(); i-- > 0;) {
        if (rounded.digits[i] != '9') {
            ++rounded.digits[i];
            return rounded;
        }
        rounded.digits[i] = '0';
    }
    rounded.digits.insert(rounded.digits.begin(), '1');
    rounded.digits.pop_back();
    ++rounded.exponent;
    return rounded;
}

// The 17 significant digits of a finite, nonzero magnitude, rounded half up at the 18th digit of
// its exact decimal value.
DecimalDigits ExactDigits(double magnitude) {
    char text[kAllDigits + 16];
    std::to_chars_result result = std::to_chars(text, text + sizeof text, magnitude,
                                                std::chars_format::scientific, kAllDigits - 1);
    // The text is "d.ddd...de+XX" (or e-XXX).
    std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
    std::size_t e = written.find('e');
    DecimalDigits all{std::string(1, written[0]), 0};
    all.digits.append(written.substr(2, e - 2));
    int exponent = 0;
    std::from_chars(written.data() + e + 2, written.data() + written.size(), exponent);
    all.exponent = written[e + 1] == '-' ? -exponent : exponent;
    return RoundDigits(all, kExactDigits);
}

// The digit standing for 10^(exponent - index); zero outside the significand.
char DigitAt(const DecimalDigits& decimal, int index) {
    if (index < 0 || index >= static_cast<int>(decimal.digits.size())) return '0';
    return decimal.digits[static_cast<std::size_t>(index)];
}

// Integer digits ("0" below 1), then a point and fractionDigits digits when there are any.
std::string FixedText(const DecimalDigits& decimal, int fractionDigits) {
    std::string text;
    if (decimal.exponent < 0) text += '0';
    for (int i = 0; i <= decimal.exponent; ++i) text += DigitAt(decimal, i);
    if (fractionDigits > 0) {
        text += '.';
        for (int p = 1; p <= fractionDigits; ++p) text += DigitAt(decimal, decimal.exponent + p);
    }
    return text;
}

// "d.ddd" followed by "e", the exponent's sign and at least three exponent digits.
std::string ExponentText(const DecimalDigits& decimal) {
    std::string text(1, decimal.digits[0]);
    text += '.';
    text.append(decimal.digits, 1);
    text += decimal.exponent < 0 ? "e-" : "e+";
    std::string magnitude = std::to_string(decimal.exponent < 0 ? -decimal.exponent : decimal.exponent);
    if (magnitude.size() < 3) text.append(3 - magnitude.size(), '0');
    text += magnitude;
    return text;
}

// Removes the zeros that end the fraction (before any exponent), and the bare point when asked.
void TrimFraction(std::string& text, bool dropBarePoint) {
    std::size_t point = text.find('.');
    if (point == std::string::npos) return;
    std::size_t exponent = std::min(text.find('e'), text.size());
    std::size_t end = exponent;
    while (end > point + 1 && text[end - 1] == '0') --end;
    if (dropBarePoint && end == point + 1) end = point;
    text.erase(end, exponent - end);
}

std::string NonFiniteText(double value) {
    if (std::isinf(value)) return value < 0 ? "-1.#INF" : "1.#INF";
    if (std::bit_cast<std::uint64_t>(value) == kDefaultNaNBits) return "-1.#IND";
    return std::signbit(value) ? "-1.#QNAN" : "1.#QNAN";
}

// Where the parts of a numeric prefix lie in the text.
struct NumberSpan {
    std::size_t signAt;       // npos when there is no sign
    std::size_t mantissaBegin;
    std::size_t mantissaEnd;
    std::size_t exponentBegin;  // first character after the exponent letter; npos without exponent
    std::size_t end;
};

bool ScanNumber(std::string_view text, NumberSpan& span) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    span.signAt = std::string_view::npos;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) span.signAt = i++;
    span.mantissaBegin = i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDecimalDigit(text[i])) {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    span.mantissaEnd = i;
    span.exponentBegin = std::string_view::npos;
    span.end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDecimalDigit(text[j])) {
            while (j < text.size() && IsDecimalDigit(text[j])) ++j;
            span.exponentBegin = i + 1;
            span.end = j;
        }
    }
    return true;
}

// The decimal exponent of the leading nonzero digit (saturated), to tell overflow from underflow.
long long LeadingPowerOfTen(std::string_view mantissa, std::string_view exponent) {
    constexpr long long kCap = 1'000'000'000'000LL;
    long long power = 0;
    bool negative = !exponent.empty() && exponent[0] == '-';
    for (char c : exponent) {
        if (IsDecimalDigit(c)) power = std::min(kCap, power * 10 + (c - '0'));
    }
    if (negative) power = -power;
    std::size_t point = mantissa.find('.');
    std::size_t integerDigits = point == std::string_view::npos ? mantissa.size() : point;
    std::size_t position = 0;
    for (char c : mantissa) {
        if (c == '.') continue;
        if (c != '0') break;
        ++position;
    }
    return power + static_cast<long long>(integerDigits) - static_cast<long long>(position) - 1;
}

}  // namespace

std::string FormatGeneral(double value, int significantDigits) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    if (value == 0.0) return "0.";
    const int n = std::clamp(significantDigits, 1, kExactDigits);
    const DecimalDigits exact = ExactDigits(std::fabs(value));
    // The form follows the exponent before rounding to n digits; a carry only adds a digit.
    const DecimalDigits rounded = RoundDigits(exact, n);
    std::string text = value < 0 ? "-" : "";
    if (exact.exponent < -1 || exact.exponent > n - 1) {
        text += ExponentText(rounded);
    } else {
        text += FixedText(rounded, n - exact.exponent - 1);
    }
    TrimFraction(text, false);
    return text;
}

std::string FormatShortGeneral(double value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    if (value == 0.0) return std::signbit(value) ? "-0" : "0";
    // Here the form follows the exponent after rounding, so 999999.5 becomes "1e+006".
    const DecimalDigits rounded = RoundDigits(ExactDigits(std::fabs(value)), kShortDigits);
    std::string text = value < 0 ? "-" : "";
    if (rounded.exponent < -4 || rounded.exponent >= kShortDigits) {
        text += ExponentText(rounded);
    } else {
        text += FixedText(rounded, kShortDigits - 1 - rounded.exponent);
    }
    TrimFraction(text, true);
    return text;
}

RealPrefix ParseRealPrefix(std::string_view text) {
    NumberSpan span;
    if (!ScanNumber(text, span)) return {0.0, 0};
    const bool negative = span.signAt != std::string_view::npos && text[span.signAt] == '-';
    std::string_view mantissa = text.substr(span.mantissaBegin, span.mantissaEnd - span.mantissaBegin);
    std::string_view exponent;
    if (span.exponentBegin != std::string_view::npos) {
        exponent = text.substr(span.exponentBegin, span.end - span.exponentBegin);
    }

    // A copy that <charconv> reads without doubt: no "+" sign, a digit on both sides of the point,
    // and "e" as the exponent letter.
    std::string normalised = negative ? "-" : "";
    if (mantissa.front() == '.') normalised += '0';
    normalised += mantissa;
    if (normalised.back() == '.') normalised.pop_back();
    if (!exponent.empty()) {
        normalised += 'e';
        normalised += exponent;
    }

    double value = 0.0;
    const char* first = normalised.data();
    const char* last = first + normalised.size();
    std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Reported for both ends of the range: the size of the number tells which.
        const bool overflow = LeadingPowerOfTen(mantissa, exponent) > 0;
        const double magnitude = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        value = negative ? -magnitude : magnitude;
    }
    return {value, span.end};
}

double ParseReal(std::string_view text) { return ParseRealPrefix(text).value; }

}  // namespace quorrals
