// The engine built by the cross compiler gives the same picture words as the native build.
#include <gtest/gtest.h>

#include <vector>

#include "engine/image.h"

TEST(EngineUnderWine, DefaultViewCornerWords) {
    ExplorerSettings settings;
    std::vector<std::uint32_t> words(600u * 400u);
    ComputeImage(settings, {words.data(), 600, 400});
    EXPECT_EQ(words[0], 0x840000u);
    EXPECT_EQ(words[599], 0x870000u);
    EXPECT_EQ(words[200 * 600 + 400], 0u);
}
