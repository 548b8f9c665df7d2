// Ways the fuzz targets turn their input bytes into what the code under test takes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorrals {

// Eight bytes are the bit pattern of a double (every NaN and subnormal is reachable); any other
// input is read as text by strtod, so that seeds can name decimal values such as "99999999.5".
inline double DoubleFromInput(std::span<const std::uint8_t> bytes) {
    if (bytes.size() == sizeof(double)) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, bytes.data(), sizeof bits);
        return std::bit_cast<double>(bits);
    }
    const std::string text(bytes.begin(), bytes.end());
    return std::strtod(text.c_str(), nullptr);
}

// The input cut at every separator byte; the last field runs to the end.
inline std::vector<std::string> SplitInput(std::span<const std::uint8_t> bytes, char separator) {
    std::vector<std::string> fields(1);
    for (std::uint8_t byte : bytes) {
        if (static_cast<char>(byte) == separator) {
            fields.emplace_back();
        } else {
            fields.back() += static_cast<char>(byte);
        }
    }
    return fields;
}

}  // namespace quorrals
