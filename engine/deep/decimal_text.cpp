/*
 * Takes a number apart in one pass from left to right, with one index that the helpers move past
 * what they read. The parts gather in a local result, copied out only once the whole text has
 * matched. The digit parts are views into the caller's text, which must outlive them.
 */
#include "engine/deep/decimal_text.h"

namespace quorrals {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// An optional "+" or "-" at text[at]: whether it was "-".
bool ReadSign(std::string_view text, std::size_t& at) {
    if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return false;
    return text[at++] == '-';
}

std::string_view ReadDigits(std::string_view text, std::size_t& at) {
    const std::size_t from = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return text.substr(from, at - from);
}

}  // namespace

bool ScanDecimal(std::string_view text, DecimalText& out) {
    DecimalText d;
    std::size_t at = 0;
    d.negative = ReadSign(text, at);
    d.whole = ReadDigits(text, at);
    if (at < text.size() && text[at] == '.') d.fraction = ReadDigits(text, ++at);
    if (d.whole.empty() && d.fraction.empty()) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        const bool negative = ReadSign(text, ++at);
        const std::string_view digits = ReadDigits(text, at);
        if (digits.empty()) return false;
        std::int64_t e = 0;
        for (char ch : digits) {
            // Digits past the limit are still checked but no longer added, so e stays below 10^10
            // and cannot overflow however long the exponent is.
            if (e <= kDecimalExponentLimit) e = e * 10 + (ch - '0');
        }
        if (e > kDecimalExponentLimit) e = kDecimalExponentLimit + 1;
        d.exponent = negative ? -e : e;
    }
    if (at != text.size()) return false;
    out = d;
    return true;
}

}  // namespace quorrals
