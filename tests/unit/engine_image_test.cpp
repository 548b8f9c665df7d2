// The whole picture: layout, byte order, inside points.
#include <gtest/gtest.h>

#include <vector>

#include "engine/image/image.h"
#include "engine/palette.h"
#include "engine/explorer_picture.h"

namespace quorrals {

namespace {

// Every word starts as 0xDEADBEEF, so a pixel that ComputeImage leaves unwritten shows up in the
// comparisons. The cast makes the product a std::size_t one.
std::vector<std::uint32_t> Picture(const ExplorerSettings& s) {
    std::vector<std::uint32_t> words(static_cast<std::size_t>(s.width) * s.height, 0xDEADBEEF);
    ComputeImage(PictureOfSettings(s), words.data());
    return words;
}

TEST(ComputeImage, DefaultViewWords) {
    ExplorerSettings s;
    auto gl = Picture(s);
    EXPECT_EQ(gl[0], 0x840000u);
    EXPECT_EQ(gl[599], 0x870000u);
    // Row 200, column 400 of the 600 by 400 view is the point (0, 0), which never escapes: its
    // count reaches the detail and the word is black.
    EXPECT_EQ(gl[200 * 600 + 400], 0u);

    s.engine = RenderEngine::Gdi;
    auto gdi = Picture(s);
    EXPECT_EQ(gdi[0], 0x000084u);
    EXPECT_EQ(gdi[599], 0x000087u);
    for (std::size_t i = 0; i < gl.size(); ++i) {
        ASSERT_EQ(gdi[i], SwapRedBlue(gl[i])) << "word " << i;
    }
}

TEST(ComputeImage, DetailZeroIsAllBlack) {
    ExplorerSettings s;
    s.detail = 0;
    s.width = 61;
    s.height = 7;
    // With detail 0 the count equals the detail at once, which is the rule for black.
    for (std::uint32_t w : Picture(s)) ASSERT_EQ(w, 0u);
}

TEST(ComputeImage, RowsSplitLikeTheWhole) {
    ExplorerSettings s;
    s.width = 37;
    s.height = 23;
    s.usePoint = false;
    s.constantReal = -0.8;
    s.constantImag = 0.156;
    auto whole = Picture(s);
    std::vector<std::uint32_t> parts(whole.size());
    ImageBuffer buffer{parts.data(), s.width, s.height};
    // The row range is half-open, so 10 to 23 and 0 to 10 meet without overlap. The upper part
    // goes first, so no part may rely on rows before it.
    ComputeImageRows(ImageJob(PictureOfSettings(s, buffer.width, buffer.height)), buffer.words, 10, 23);
    ComputeImageRows(ImageJob(PictureOfSettings(s, buffer.width, buffer.height)), buffer.words, 0, 10);
    EXPECT_EQ(parts, whole);
}

TEST(ComputeImage, EmptyPictureTouchesNothing) {
    ExplorerSettings s;
    s.width = 0;
    s.height = 0;
    ComputeImage(PictureOfSettings(s, 0, 0), nullptr);
}

TEST(ComputeImage, InfiniteBoundsStayDefined) {
    ExplorerSettings s;
    // The products overflow to minus and plus infinity.
    s.bounds = {-1e308 * 10, 1e308 * 10, -1.0, 1.0};
    s.width = 9;
    s.height = 3;
    for (std::uint32_t w : Picture(s)) EXPECT_EQ(w >> 24, 0u);
}

}  // namespace

}  // namespace quorrals
