// A deep plan moved into a block other processes could map, and a second plan made from that block
// and the first one's header, give every pixel of the picture bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/deep/deep_pixel.h"
#include "engine/deep/deep_plan.h"
#include "engine/deep/deep_plan_share.h"
#include "engine/deep/deep_view.h"
#include "engine/explorer_picture.h"

namespace quorrals {

namespace {

// Two plans are made from the same inputs for each view: one is left alone as the yardstick, while
// the other has its arrays moved into an aligned block. A third plan is then built from the saved
// header and that block. Both the moved and the rebuilt plan must match the yardstick on all 24 by
// 16 pixels, and a damaged header must be refused.
struct Case {
    const char* re;
    const char* im;
    const char* radius;
    bool julia;
    double constantRe;
    double constantIm;
};

TEST(DeepPlanShare, APlanFromTheSharedBlockGivesEveryPixelBitForBit) {
    const Case cases[] = {
        {"3e-101", "0.99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999998",
         "1e-100", false, 0.0, 0.0},
        {"-1.1062846470206829", "0.2", "1e-13", false, 0.3, -0.2},
        {"3e-301", "-2e-301", "1e-300", true, 0.0, 1.0},
        {"3e-401", "0.999999", "1e-400", false, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        FloatExp radius{};
        ASSERT_TRUE(FloatExpFromDecimal(c.radius, radius));
        // True for the Julia view and for the one with constant 0.3 - 0.2i, false for the two with
        // a zero constant.
        const bool squares = c.julia || c.constantRe != 0.0 || c.constantIm != 0.0;
        DeepView view{};
        ASSERT_TRUE(DeepViewOfCentre(c.re, c.im, radius, 24, 16, squares, view));
        ExplorerSettings settings;
        settings.detail = 3000;
        settings.usePoint = !c.julia;
        settings.constantReal = c.constantRe;
        settings.constantImag = c.constantIm;
        DeepPlan original;
        ASSERT_EQ(PrepareDeepPlan(view, EscapeParamsOf(settings), WordOrderOf(settings.engine), original), "") << c.radius;
        DeepPlan reference;
        ASSERT_EQ(PrepareDeepPlan(view, EscapeParamsOf(settings), WordOrderOf(settings.engine), reference), "");

        const std::size_t bytes = DeepPlanArrayBytes(original);
        // Rounding up to 64 bytes can lose 56, or seven words, and the eighth covers the remainder
        // of bytes / 8. For 100 bytes this gives 20 words, 160 bytes, enough for 56 + 100.
        std::unique_ptr<std::uint64_t[]> block(new std::uint64_t[bytes / 8 + 8]);
        // Rounds the address up to a multiple of 64: 1000 becomes 1063 / 64 * 64 = 1024.
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(block.get()) + 63) / 64 * 64);
        const std::vector<std::uint8_t> header = DeepPlanHeader(original);
        MoveDeepPlanArrays(original, aligned);
        DeepPlan shared;
        ASSERT_TRUE(DeepPlanFromShared(header, aligned, shared)) << c.radius;
        for (std::uint32_t j = 0; j < 16; ++j) {
            for (std::uint32_t k = 0; k < 24; ++k) {
                const EscapeResult a = IterateDeepPixel(reference, k, j);
                // The original is checked again because its arrays have moved since it was
                // prepared.
                for (const DeepPlan* plan : {&original, &shared}) {
                    const EscapeResult b = IterateDeepPixel(*plan, k, j);
                    ASSERT_TRUE(a.count == b.count && std::memcmp(&a.re, &b.re, 8) == 0 && std::memcmp(&a.im, &b.im, 8) == 0)
                        << c.radius << " pixel " << k << ", " << j;
                }
            }
        }
        // Only the header is one byte short here; the block is the one just used with success, so
        // the refusal must come from the header.
        std::vector<std::uint8_t> cut(header.begin(), header.end() - 1);
        DeepPlan broken;
        EXPECT_FALSE(DeepPlanFromShared(cut, aligned, broken));
    }
}

}  // namespace

}  // namespace quorrals
