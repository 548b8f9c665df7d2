// The "%g" form (FormatShortGeneral) with any double: it fits 13 characters, reads back to a
// number written the same way, and matches the C library's "%g" with a three-digit exponent
// except where the two roundings are meant to differ: the digits are first rounded to 17 and then
// to 6, each time half up, where printf rounds the exact value once, half to even.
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

constexpr int kDigits = 6;

[[noreturn]] void Fail(double value, const std::string& text, const char* what, const std::string& detail) {
    std::fprintf(stderr, "FormatShortGeneral(%.17g [%016llx]) = \"%s\": %s %s\n", value,
                 static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)), text.c_str(), what,
                 detail.c_str());
    std::abort();
}

// printf's "%g" with the exponent widened to three digits ("1e+06" becomes "1e+006").
std::string PrintfShortGeneral(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    std::string text(buffer);
    const std::size_t e = text.find('e');
    if (e != std::string::npos && text.size() - (e + 2) < 3) text.insert(e + 2, 3 - (text.size() - (e + 2)), '0');
    return text;
}

// Whether rounding the exact decimal value to 6 digits can differ between the two rules: the
// digits after the sixth are exactly "5" (a tie, which printf sends to the even digit), or they
// begin with "4" and nines up to the seventeenth digit and the eighteenth rounds those up.
bool RoundingsMayDiffer(double value) {
    // glibc writes the exact decimal value; 780 digits hold every double's.
    char buffer[800];
    std::snprintf(buffer, sizeof buffer, "%.770e", std::fabs(value));
    std::string digits(1, buffer[0]);
    for (const char* c = buffer + 2; *c != 'e'; ++c) digits += *c;
    const std::string_view after(std::string_view(digits).substr(kDigits));
    const bool tie = after[0] == '5' && after.find_first_not_of('0', 1) == std::string_view::npos;
    const bool carried = after[0] == '4' && after.substr(1, 10) == "9999999999" && after[11] >= '5';
    return tie || carried;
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
    const double value = DoubleFromInput(std::span(data, size));
    const std::string text = FormatShortGeneral(value);

    if (text.size() > kDigits + 7) Fail(value, text, "is longer than", "13 characters");
    if (!std::isfinite(value)) {
        // The same names as FormatGeneral writes.
        const std::string expected = FormatGeneral(value, 15);
        if (text != expected) Fail(value, text, "expected", expected);
        return 0;
    }
    const std::string again = FormatShortGeneral(ParseReal(text));
    if (again != text) Fail(value, text, "reads back and is written as", again);

    const std::string printed = PrintfShortGeneral(value);
    if (printed != text && !RoundingsMayDiffer(value)) Fail(value, text, "printf writes", printed);
    return 0;
}
