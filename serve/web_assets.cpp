#include "serve/web_assets.h"

namespace quorrals {

// Made at build time from serve/web/ by embed_web.cmake.
extern const WebAsset kWebAssets[];
extern const std::size_t kWebAssetCount;

const WebAsset* FindWebAsset(std::string_view path) {
    if (path == "/") path = "/index.html";
    for (std::size_t i = 0; i < kWebAssetCount; ++i) {
        if (kWebAssets[i].path == path) return &kWebAssets[i];
    }
    return nullptr;
}

}  // namespace quorrals
