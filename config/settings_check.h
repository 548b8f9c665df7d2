// The checks that OK and Apply make on the typed settings before anything is applied, in the
// order the user sees their messages: bounds order, readable integers, window dimensions.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorrals {

inline constexpr char kConfigErrorCaption[] = "Error in configuration";
inline constexpr char kBoundsOrderMessage[] = "Lower boundaries cannot exceed upper boundaries.";
inline constexpr char kIntegralValueMessage[] = "One of the integral values is invalid";
inline constexpr char kDimensionsMessage[] = "Window dimensions must be between 100 and 2000.";

// Room for one real field's text: only its first 38 characters take part in the conversion.
inline constexpr int kRealFieldCapacity = 39;

inline constexpr std::int32_t kMinWindowDimension = 100;
inline constexpr std::int32_t kMaxWindowDimension = 2000;

// The texts of the six real fields, as read.
struct TypedReals {
    std::string_view x1;
    std::string_view x2;
    std::string_view y1;
    std::string_view y2;
    std::string_view constantReal;
    std::string_view constantImag;
};

// One integer field read as an unsigned number; translated is false when it held none.
struct IntegerRead {
    std::uint32_t value;
    bool translated;
};

// An integer field's text as an unsigned number: leading white space, then decimal digits up to
// the first other character; translated only with at least one digit and a value below 2^32.
// The platform's own reading is not used: some implementations wrap "-5" to 4294967291 and refuse
// 4294967295, where a sign must be refused and every 32-bit value accepted.
IntegerRead ReadUnsignedText(std::string_view text);

// Room for one integer field's text as read.
inline constexpr int kIntegerFieldCapacity = 64;

struct TypedIntegers {
    IntegerRead width;
    IntegerRead height;
    IntegerRead detail;
};

// What passes the checks: a client size within the limits and an iteration limit of at least 1.
struct CheckedSettings {
    double x1;
    double x2;
    double y1;
    double y2;
    double constantReal;
    double constantImag;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t detail;
};

// message is the first failing check's text, or null when the values may be applied.
struct SettingsCheck {
    const char* message;
    CheckedSettings values;
};

SettingsCheck CheckTypedSettings(const TypedReals& reals, const TypedIntegers& integers);

}  // namespace quorrals
