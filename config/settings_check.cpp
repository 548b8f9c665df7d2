#include "config/settings_check.h"

#include "config/number_format.h"
#include "config/text_chars.h"

namespace quorrals {

namespace {

// The field reads unsigned; the limits are compared on the same 32 bits taken as signed, so that
// 2^31 and above count as negative and fail the range rather than reading as huge sizes.
std::int32_t AsSigned(std::uint32_t value) { return static_cast<std::int32_t>(value); }

bool DimensionInRange(std::int32_t dimension) {
    return dimension >= kMinWindowDimension && dimension <= kMaxWindowDimension;
}

}  // namespace

IntegerRead ReadUnsignedText(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsCSpace(text[at])) ++at;
    if (at == text.size() || !IsDecimalDigit(text[at])) return {0, false};
    std::uint64_t value = 0;
    for (; at < text.size() && IsDecimalDigit(text[at]); ++at) {
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        if (value > 0xFFFFFFFFu) return {0, false};
    }
    return {static_cast<std::uint32_t>(value), true};
}

SettingsCheck CheckTypedSettings(const TypedReals& reals, const TypedIntegers& integers) {
    SettingsCheck check{nullptr, {}};
    CheckedSettings& values = check.values;
    values.x1 = ParseReal(reals.x1);
    values.x2 = ParseReal(reals.x2);
    values.y1 = ParseReal(reals.y1);
    values.y2 = ParseReal(reals.y2);
    values.constantReal = ParseReal(reals.constantReal);
    values.constantImag = ParseReal(reals.constantImag);

    if (!(values.x1 < values.x2) || !(values.y1 < values.y2)) {
        check.message = kBoundsOrderMessage;
        return check;
    }
    if (!integers.width.translated || !integers.height.translated || !integers.detail.translated) {
        check.message = kIntegralValueMessage;
        return check;
    }
    values.width = AsSigned(integers.width.value);
    values.height = AsSigned(integers.height.value);
    if (!DimensionInRange(values.width) || !DimensionInRange(values.height)) {
        check.message = kDimensionsMessage;
        return check;
    }
    // No limit above; below 1 (0, or 2^31 and more read as signed) the picture still gets one step.
    values.detail = AsSigned(integers.detail.value) < 1 ? 1u : integers.detail.value;
    return check;
}

}  // namespace quorrals
