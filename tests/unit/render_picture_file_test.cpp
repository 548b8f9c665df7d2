#include "tools/picture_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own for each test, emptied first.
fs::path ScratchFolder() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    fs::path folder = fs::temp_directory_path() / "quorrals-picture-file-test" / info->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(PictureFile, BmpHeaderDescribesBottomUp32BitWords) {
    const std::uint8_t expected[kBmpHeaderSize] = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // 54 + 24 bytes, pixel data at 54
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,            // info header size, width 3, height 2
        1, 0, 32, 0, 0, 0, 0, 0, 24, 0, 0, 0,            // one plane, 32 bits, BI_RGB, 24 bytes
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // no resolution, no colour table
    };
    const auto header = BmpHeader(3, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(header.begin(), header.end()),
              std::vector<std::uint8_t>(std::begin(expected), std::end(expected)));

    const auto large = BmpHeader(65535, 16384);
    const std::uint32_t imageSize = 4u * 65535u * 16384u;
    EXPECT_EQ(large[34] | large[35] << 8 | large[36] << 16 | std::uint32_t{large[37]} << 24, imageSize);
}

TEST(PictureFile, WordBytesAreBlueGreenRedZero) {
    std::uint32_t words[2] = {0x00FF8001, 0x00000080};
    std::span<const std::uint8_t> bytes = WordBytes({words, 2, 1});
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
              (std::vector<std::uint8_t>{0x01, 0x80, 0xFF, 0, 0x80, 0, 0, 0}));
}

TEST(PictureFile, FormatFollowsTheNamesEnding) {
    struct Case {
        const char* name;
        bool known;
        PictureFormat format;
    };
    const Case cases[] = {
        {"x.bmp", true, PictureFormat::Bmp}, {"dir/X.BMP", true, PictureFormat::Bmp},
        {"a.png", true, PictureFormat::Png}, {"a.Png", true, PictureFormat::Png},
        {".png", false, PictureFormat::Bmp}, {"a.jpg", false, PictureFormat::Bmp},
        {"a.bmp.gz", false, PictureFormat::Bmp}, {"bmp", false, PictureFormat::Bmp},
        {"", false, PictureFormat::Bmp},
    };
    for (const Case& c : cases) {
        PictureFormat format = PictureFormat::Bmp;
        EXPECT_EQ(PictureFormatOfName(c.name, format), c.known) << c.name;
        if (c.known) {
            EXPECT_EQ(format, c.format) << c.name;
        }
    }
}

TEST(PictureFile, SizeLimitsKeepEveryLengthInRange) {
    // 54 + 4 * w * h must fit in 32 bits.
    EXPECT_EQ(PictureSizeProblem(PictureFormat::Bmp, 65535, 16384), "");
    EXPECT_EQ(PictureSizeProblem(PictureFormat::Bmp, 1073741810, 1), "");
    EXPECT_NE(PictureSizeProblem(PictureFormat::Bmp, 1073741811, 1), "");
    EXPECT_NE(PictureSizeProblem(PictureFormat::Bmp, 65535, 65535), "");
    // (3 * w + 1) * h filtered bytes of at most 2^29.
    EXPECT_EQ(PictureSizeProblem(PictureFormat::Png, 65535, 2730), "");
    EXPECT_NE(PictureSizeProblem(PictureFormat::Png, 65535, 2731), "");
    EXPECT_EQ(PictureSizeProblem(PictureFormat::Png, 1, 65535), "");
}

TEST(PictureFile, PngHoldsTheColoursTopRowFirst) {
    // Row 0 is the bottom of the picture.
    std::uint32_t words[6] = {0x000080, 0x0000FF, 0xA0A0FF, 0xFFFF80, 0x80FF80, 0x000000};
    std::vector<std::uint8_t> png = PngFile({words, 3, 2});
    ASSERT_FALSE(png.empty());
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* rgb = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 3);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(channels, 3);
    const std::vector<std::uint8_t> expected = {
        0xFF, 0xFF, 0x80, 0x80, 0xFF, 0x80, 0, 0, 0,           // top row: words 3, 4, 5
        0, 0, 0x80, 0, 0, 0xFF, 0xA0, 0xA0, 0xFF,              // bottom row: words 0, 1, 2
    };
    EXPECT_EQ(std::vector<std::uint8_t>(rgb, rgb + 18), expected);
    stbi_image_free(rgb);
}

TEST(PictureFile, WriteReplacesAnExistingFileWhole) {
    const fs::path folder = ScratchFolder();
    const fs::path path = folder / "picture.bmp";
    std::ofstream(path) << "an older and longer picture";
    const std::vector<std::uint8_t> head = {1, 2, 3};
    const std::vector<std::uint8_t> body = {4, 5};
    EXPECT_EQ(WriteFileReplacing(path.string(), {head, body}), "");
    EXPECT_EQ(ReadFile(path), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(PictureFile, FailedWriteLeavesNothingBehind) {
    const fs::path folder = ScratchFolder();
    const std::vector<std::uint8_t> bytes = {1, 2, 3};

    std::string problem = WriteFileReplacing((folder / "missing" / "x.bmp").string(), {bytes});
    EXPECT_EQ(problem.rfind("cannot write '", 0), 0u) << problem;

    // A folder cannot be replaced by a file: the rename fails after the data were written.
    fs::create_directory(folder / "taken.bmp");
    problem = WriteFileReplacing((folder / "taken.bmp").string(), {bytes});
    EXPECT_EQ(problem.rfind("cannot replace '", 0), 0u) << problem;
    EXPECT_TRUE(fs::is_directory(folder / "taken.bmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
