/*
 * Reads the bytes from MakePaletteBitmap back by offset and compares them with the expected header
 * fields and with kPalette. The layout is 14 bytes of file header, 40 of info header and 12 pixels
 * of 4 bytes, 102 in all.
 */
#include "viewer/render/palette_bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/palette.h"

namespace quorrals {

namespace {

// Assembles the value byte by byte, so the result does not depend on the host's byte order. The
// size must be at most 4, and the range must lie inside the vector because indexing is unchecked;
// the tests assert the length first.
std::uint32_t ReadLittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                               std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{bytes[offset + i]} << (8 * i);
    return value;
}

TEST(PaletteBitmap, HeadersDescribeA12By1Image) {
    std::vector<std::uint8_t> bytes = MakePaletteBitmap();
    ASSERT_EQ(bytes.size(), 102u);
    struct Field {
        std::size_t offset;
        std::size_t size;
        std::uint32_t value;
        const char* name;
    };
    // The sizes depend on one another: 14 + 40 gives the pixel offset 54, 12 times 4 gives the
    // image size 48, and their sum is the file size 102.
    const Field fields[] = {
        {0, 2, 0x4D42, "file type BM"},   {2, 4, 102, "file size"},
        {6, 2, 0, "reserved"},            {8, 2, 0, "reserved"},
        {10, 4, 54, "pixel offset"},      {14, 4, 40, "info header size"},
        {18, 4, 12, "width"},             {22, 4, 1, "height"},
        {26, 2, 1, "planes"},             {28, 2, 32, "bits per pixel"},
        {30, 4, 0, "compression"},        {34, 4, 48, "image size"},
        {38, 4, 0, "horizontal resolution"}, {42, 4, 0, "vertical resolution"},
        {46, 4, 0, "colours used"},       {50, 4, 0, "important colours"},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(ReadLittleEndian(bytes, f.offset, f.size), f.value) << f.name << " at " << f.offset;
    }
}

TEST(PaletteBitmap, PixelsAreThePaletteWordsBlueFirst) {
    std::vector<std::uint8_t> bytes = MakePaletteBitmap();
    ASSERT_EQ(bytes.size(), 102u);
    EXPECT_EQ(bytes[54], 0x80);  // entry 0, navy: blue, green, red, 0
    EXPECT_EQ(bytes[55], 0x00);
    EXPECT_EQ(bytes[56], 0x00);
    EXPECT_EQ(bytes[57], 0x00);
    // Pixel i starts at 54 + 4i, so the last one, i = 11, starts at 98.
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(ReadLittleEndian(bytes, 54 + 4 * i, 4), kPalette[i]) << "pixel " << i;
    }
    // The last texel closes the cycle with the first colour.
    EXPECT_EQ(ReadLittleEndian(bytes, 98, 4), ReadLittleEndian(bytes, 54, 4));
}

}  // namespace

}  // namespace quorrals
