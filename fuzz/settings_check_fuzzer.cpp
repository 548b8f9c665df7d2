// The checks of OK and Apply on any typed texts. Input: the nine fields X1, X2, Y1, Y2, Real,
// Imag, Width, Height, Detail, one per line; missing lines are empty fields. Each field is cut as
// the dialog reads it: at a NUL and to the room of its buffer. The result must be exactly the
// first failing check's message, or settings within the limits the checks promise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/number_format.h"
#include "config/settings_check.h"
#include "fuzz/fuzz_input.h"

namespace quorrals {

namespace {

constexpr int kFieldCount = 9;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "CheckTypedSettings: %s\n", what);
    std::abort();
}

// The text GetDlgItemTextA leaves in a buffer of that many characters.
std::string AsRead(const std::string& field, int capacity) {
    std::string text(field.c_str());
    if (text.size() > static_cast<std::size_t>(capacity - 1)) text.resize(static_cast<std::size_t>(capacity - 1));
    return text;
}

// An unsigned 32-bit decimal after white space, read by its digits rather than by arithmetic.
IntegerRead ReferenceUnsigned(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t\n\v\f\r");
    if (begin == std::string_view::npos) return {0, false};
    std::size_t end = text.find_first_not_of("0123456789", begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view digits = text.substr(begin, end - begin);
    if (digits.empty()) return {0, false};
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    constexpr std::string_view kLargest = "4294967295";
    if (digits.size() > kLargest.size() || (digits.size() == kLargest.size() && digits > kLargest)) {
        return {0, false};
    }
    return {static_cast<std::uint32_t>(std::strtoull(std::string(digits).c_str(), nullptr, 10)), true};
}

bool InRange(std::uint32_t value, std::int64_t low, std::int64_t high) {
    const std::int64_t asSigned = value > 0x7FFFFFFFu ? std::int64_t{value} - 0x100000000 : value;
    return asSigned >= low && asSigned <= high;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

}  // namespace quorrals

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrals;
    std::vector<std::string> fields = SplitInput(std::span(data, size), '\n');
    fields.resize(kFieldCount);
    std::string texts[kFieldCount];
    for (int i = 0; i < kFieldCount; ++i) {
        texts[i] = AsRead(fields[static_cast<std::size_t>(i)], i < 6 ? kRealFieldCapacity : kIntegerFieldCapacity);
    }
    IntegerRead integers[3];
    for (int i = 0; i < 3; ++i) {
        integers[i] = ReadUnsignedText(texts[6 + i]);
        const IntegerRead reference = ReferenceUnsigned(texts[6 + i]);
        if (integers[i].translated != reference.translated ||
            (reference.translated && integers[i].value != reference.value)) {
            Fail("ReadUnsignedText disagrees with the digits of the field");
        }
    }

    const SettingsCheck check = CheckTypedSettings({texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]},
                                                   {integers[0], integers[1], integers[2]});

    double reals[6];
    for (int i = 0; i < 6; ++i) reals[i] = ParseReal(texts[i]);
    const char* expected = nullptr;
    if (!(reals[0] < reals[1]) || !(reals[2] < reals[3])) {
        expected = kBoundsOrderMessage;
    } else if (!integers[0].translated || !integers[1].translated || !integers[2].translated) {
        expected = kIntegralValueMessage;
    } else if (!InRange(integers[0].value, 100, 2000) || !InRange(integers[1].value, 100, 2000)) {
        expected = kDimensionsMessage;
    }
    if (check.message != expected) Fail(check.message == nullptr ? "accepted faulty settings" : check.message);
    if (expected != nullptr) return 0;

    const CheckedSettings& v = check.values;
    if (!(v.x1 < v.x2) || !(v.y1 < v.y2)) Fail("accepted bounds out of order");
    for (int i = 0; i < 6; ++i) {
        const double got[] = {v.x1, v.x2, v.y1, v.y2, v.constantReal, v.constantImag};
        if (!SameBits(got[i], reals[i])) Fail("a real field's value is not its text's");
    }
    if (v.width < 100 || v.width > 2000 || v.height < 100 || v.height > 2000) Fail("accepted a dimension out of range");
    if (static_cast<std::uint32_t>(v.width) != integers[0].value || static_cast<std::uint32_t>(v.height) != integers[1].value) {
        Fail("a dimension is not the typed one");
    }
    // A detail below 1 as a signed number runs one step; any other is kept.
    const std::uint32_t detail = InRange(integers[2].value, 1, 0x7FFFFFFF) ? integers[2].value : 1;
    if (v.detail != detail) Fail("the detail is not the typed one, or 1 for one below 1");
    return 0;
}
