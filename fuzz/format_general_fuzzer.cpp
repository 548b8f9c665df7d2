// FormatGeneral with any double and any digit count: the text fits its bound and is one of the
// non-finite names when it must be; with 17 digits it reads back exactly, and up to 15 it reads
// back to a number written the same way. Input: the first byte is N - 1 (taken modulo 17), the
// rest is the value (fuzz_input.h).
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "config/number_format.h"
#include "fuzz/fuzz_input.h"

namespace quorrals {

namespace {

constexpr int kMaxDigits = 17;
// Up to this digit count N digits of a double always read back to the same N digits; with 16
// several doubles can share one text and one text stand for several doubles.
constexpr int kRoundTripDigits = 15;

[[noreturn]] void Fail(double value, int digits, const std::string& text, const char* what,
                       const std::string& detail) {
    std::fprintf(stderr, "FormatGeneral(%.17g [%016llx], %d) = \"%s\": %s %s\n", value,
                 static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)), digits, text.c_str(),
                 what, detail.c_str());
    std::abort();
}

// Whether the significant digits before any exponent are a one followed by zeros.
bool IsPowerOfTenText(std::string_view text) {
    std::string digits;
    for (char c : text.substr(0, text.find('e'))) {
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
    }
    return !digits.empty() && digits[0] == '1' && digits.find_first_not_of('0', 1) == std::string::npos;
}

void CheckNonFinite(double value, int digits, const std::string& text) {
    std::string expected;
    if (std::isinf(value)) {
        expected = value < 0 ? "-1.#INF" : "1.#INF";
    } else if (std::bit_cast<std::uint64_t>(value) == 0xFFF8000000000000u) {
        expected = "-1.#IND";  // the not-a-number of invalid operations on x86
    } else {
        expected = std::signbit(value) ? "-1.#QNAN" : "1.#QNAN";
    }
    if (text != expected) Fail(value, digits, text, "expected", expected);
}

}  // namespace

}  // namespace quorrals

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace quorrals;
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrals;
    if (size == 0) return 0;
    const int digits = 1 + data[0] % kMaxDigits;
    const double value = DoubleFromInput(std::span(data + 1, size - 1));
    const std::string text = FormatGeneral(value, digits);

    // Sign, N digits, point, "e", exponent sign and three exponent digits.
    if (text.size() > static_cast<std::size_t>(digits) + 7) Fail(value, digits, text, "is longer than", "N + 7");
    if (!std::isfinite(value)) {
        CheckNonFinite(value, digits, text);
        return 0;
    }

    const double reread = ParseReal(text);
    // Rounding up to N digits can pass the largest double ("2.e+308"): nothing reads back then.
    if (std::isinf(reread)) return 0;
    // Seventeen digits tell every double apart.
    if (digits == kMaxDigits && value != reread) Fail(value, digits, text, "does not read back exactly", "");
    if (digits > kRoundTripDigits) return 0;

    const std::string again = FormatGeneral(reread, digits);
    if (again == text) return 0;
    // A rounding carry keeps the form and fraction length its exponent chose ("100000000" for
    // 99999999.5 with 8 digits, "1.e-001" for 0.09999999999); the power of ten it reads as may
    // choose others. Only then may the second writing differ, and it must be the same number.
    if (!IsPowerOfTenText(text)) Fail(value, digits, text, "reads back and is written as", again);
    if (ParseReal(again) != reread) Fail(value, digits, text, "changes its number when written as", again);
    if (FormatGeneral(ParseReal(again), digits) != again) {
        Fail(value, digits, text, "does not settle after a second writing:", again);
    }
    return 0;
}
