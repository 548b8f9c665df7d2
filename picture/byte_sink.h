// Where the bytes of a picture file go, in order: a file on disk, or memory in the tests.
#pragma once

#include <cstdint>
#include <span>

namespace quorrals {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Appends the bytes; false when they could not all be stored (the sink keeps the reason).
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace quorrals
