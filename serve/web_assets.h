// The page and its scripts, built into the program: a request's path only ever selects one of
// these by its exact name, and no file is opened.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorrals {

struct WebAsset {
    std::string_view path;  // "/app.js"
    std::string_view type;  // its Content-Type
    const unsigned char* data;
    std::size_t size;
};

// The asset of this exact path ("/" is the page), or nullptr.
const WebAsset* FindWebAsset(std::string_view path);

}  // namespace quorrals
