// ParseReal against a reading of the same rule written apart from it: after white space, the
// longest run of a sign, digits with at most one point and an optional "e", "E", "d" or "D"
// exponent, converted by the C library's correctly rounded strtod. Hexadecimal, "inf" and "nan"
// never reach strtod, because the prefix taken here holds none of their letters.
#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/number_format.h"

namespace quorrals {

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kExponentLetters = "eEdD";

struct ReferencePrefix {
    std::size_t length;   // characters taken, white space included; 0 without a number
    std::string number;   // the prefix for strtod, with "e" as the exponent letter
};

// The count of digits from at onwards.
std::size_t DigitRun(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const std::size_t end = text.find_first_not_of(kDigits, at);
    return (end == std::string_view::npos ? text.size() : end) - at;
}

ReferencePrefix ReadReference(std::string_view text) {
    std::size_t at = text.find_first_not_of(kWhiteSpace);
    if (at == std::string_view::npos) return {0, ""};
    std::string number;
    if (text[at] == '+' || text[at] == '-') number += text[at++];
    const std::size_t whole = DigitRun(text, at);
    number.append(text.substr(at, whole));
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = DigitRun(text, at + 1);
        number += '.';
        number.append(text.substr(at + 1, fraction));
        at += 1 + fraction;
    }
    if (whole + fraction == 0) return {0, ""};
    if (at < text.size() && kExponentLetters.find(text[at]) != std::string_view::npos) {
        std::size_t digitsAt = at + 1;
        const bool hasSign = digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-');
        if (hasSign) ++digitsAt;
        const std::size_t exponent = DigitRun(text, digitsAt);
        if (exponent > 0) {
            number += 'e';
            if (hasSign) number += text[at + 1];
            number.append(text.substr(digitsAt, exponent));
            at = digitsAt + exponent;
        }
    }
    return {at, number};
}

[[noreturn]] void Fail(std::string_view text, const char* what, double got, double expected) {
    std::fprintf(stderr, "ParseReal: %s for \"%.*s\": got %.17g, expected %.17g\n", what,
                 static_cast<int>(text.size()), text.data(), got, expected);
    std::abort();
}

}  // namespace

}  // namespace quorrals

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace quorrals;
    // strtod reads the point by the locale; the "C" one is the rule's.
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrals;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ReferencePrefix reference = ReadReference(text);
    const double expected = reference.length == 0 ? 0.0 : std::strtod(reference.number.c_str(), nullptr);

    const RealPrefix prefix = ParseRealPrefix(text);
    const double value = ParseReal(text);
    if (prefix.length != reference.length) {
        Fail(text, "prefix length differs", static_cast<double>(prefix.length),
             static_cast<double>(reference.length));
    }
    // Bit for bit: the sign of zero counts, and no NaN can come out of either.
    if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(expected)) {
        Fail(text, "value differs", value, expected);
    }
    if (std::bit_cast<std::uint64_t>(prefix.value) != std::bit_cast<std::uint64_t>(value)) {
        Fail(text, "ParseRealPrefix and ParseReal differ", prefix.value, value);
    }
    return 0;
}
