/*
 * Checks the steps that bring a picture to disk: the bitmap header's bytes, the format taken from
 * a name's ending, the size limits, the temporary name and the file that replaces its target in
 * one go. The last two tests work on real files in a fresh folder, going through Create, Write and
 * Commit, and count the folder's entries afterwards to find leftovers.
 */
#include "picture/picture_file.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/bitmap_header.h"
#include "platform/replacing_file.h"
#include "platform/temporary_name.h"

namespace quorrals {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A folder of its own for each test, emptied first.
fs::path ScratchFolder() {
    // gtest has a current test only while one is running, so this must be called from inside a
    // test. The process id in the path keeps runs side by side apart.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    fs::path folder = fs::temp_directory_path() / ("quorrals-picture-file-test-" + std::to_string(getpid())) / info->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(PictureFile, BitmapHeaderDescribesBottomUp32BitWords) {
    const std::uint8_t expected[kBitmapHeaderSize] = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // 54 + 24 bytes, pixel data at 54
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,            // info header size, width 3, height 2
        1, 0, 32, 0, 0, 0, 0, 0, 24, 0, 0, 0,            // one plane, 32 bits, BI_RGB, 24 bytes
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // no resolution, no colour table
    };
    const auto header = BitmapHeader(3, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(header.begin(), header.end()),
              std::vector<std::uint8_t>(std::begin(expected), std::end(expected)));

    const auto large = BitmapHeader(65535, 16384);
    const std::uint32_t imageSize = 4u * 65535u * 16384u;
    // Bytes 34 to 37 hold the image size, lowest byte first. 4 * 65535 * 16384 is 0xFFFF0000, so
    // the top byte is 255; it is widened before the shift because 255 << 24 does not fit in an
    // int.
    EXPECT_EQ(large[34] | large[35] << 8 | large[36] << 16 | std::uint32_t{large[37]} << 24, imageSize);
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
        // The format is compared only for a known ending; the Bmp in the other rows promises
        // nothing.
        if (c.known) {
            EXPECT_EQ(format, c.format) << c.name;
        }
    }
}

TEST(PictureFile, SizeLimitsKeepEveryLengthInRange) {
    // 54 + 4 * w * h must fit in 32 bits.
    EXPECT_EQ(PictureSizeProblem(PictureFormat::Bmp, 65535, 16384), "");
    // 54 + 4 * 1073741810 = 4294967294 just fits; one pixel more gives 4294967298, above the
    // 32-bit maximum of 4294967295.
    EXPECT_EQ(PictureSizeProblem(PictureFormat::Bmp, 1073741810, 1), "");
    EXPECT_NE(PictureSizeProblem(PictureFormat::Bmp, 1073741811, 1), "");
    EXPECT_NE(PictureSizeProblem(PictureFormat::Bmp, 65535, 65535), "");
    // A PNG is written strip by strip: every size the command line takes fits.
    EXPECT_EQ(PictureSizeProblem(PictureFormat::Png, 65535, 65535), "");
}

TEST(PictureFile, TemporaryNameStaysBesideTheTargetAndWithinTheNameLimit) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const std::string name242(238, 'n');  // + ".png": 242 bytes, 255 with the suffix
    const std::string name243(239, 'n');
    const Case cases[] = {
        {"a.png", "a.png.0000abcd.tmp"},
        {"dir/sub/a.bmp", "dir/sub/a.bmp.0000abcd.tmp"},
        {"dir/" + name242 + ".png", "dir/" + name242 + ".png.0000abcd.tmp"},
        {"dir/" + name243 + ".png", "dir/.0000abcd.tmp"},
        {name243 + ".png", ".0000abcd.tmp"},
        {"/" + std::string(251, 'x') + ".bmp", "/.0000abcd.tmp"},
    };
    for (const Case& c : cases) {
        // The number becomes eight hex digits in a suffix of 13 bytes. The limit holds for the
        // last part of the path alone: dir/ and the 242-byte name come to 259 bytes with the
        // suffix and the name is kept, while 243 + 13 = 256 drops the name and leaves only the
        // suffix, in the same folder.
        EXPECT_EQ(TemporaryNameFor(c.path, 0xabcd, "/"), c.expected) << c.path;
    }
    // On Windows a backslash ends a folder's name too.
    EXPECT_EQ(TemporaryNameFor("C:\\d\\" + name243 + ".png", 1, "/\\"), "C:\\d\\.00000001.tmp");
}

TEST(PictureFile, ReplacingFileReplacesWholeAndKeepsThePermissions) {
    const fs::path folder = ScratchFolder();
    const fs::path path = folder / "picture.bmp";
    std::ofstream(path) << "an older and longer picture";
    // Under a common umask a new file gets 0644, so 0600 shows whether the old file's permissions
    // are carried over.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    {
        ReplacingFile file;
        ASSERT_EQ(file.Create(path.string()), "");
        const std::vector<std::uint8_t> head = {1, 2, 3};
        const std::vector<std::uint8_t> body = {4, 5};
        EXPECT_TRUE(file.Write(head));
        EXPECT_TRUE(file.Write(body));
        // Nothing changes before the end.
        EXPECT_EQ(ReadFile(path).size(), 27u);
        EXPECT_EQ(file.Commit(), "");
    }
    // The old text had 27 bytes; writing over it in place would have left its tail behind these 5.
    EXPECT_EQ(ReadFile(path), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(EntriesIn(folder), 1u);
}

TEST(PictureFile, UnfinishedOrFailedFileLeavesNothingBehind) {
    const fs::path folder = ScratchFolder();
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    {
        ReplacingFile file;
        EXPECT_EQ(file.Create((folder / "missing" / "x.bmp").string()).rfind("cannot write '", 0), 0u);
    }
    {
        // Abandoned before Commit, as after a failed computation.
        ReplacingFile file;
        ASSERT_EQ(file.Create((folder / "abandoned.bmp").string()), "");
        EXPECT_TRUE(file.Write(bytes));
    }
    // A folder cannot be replaced by a file: the rename fails after the data were written.
    fs::create_directory(folder / "taken.bmp");
    {
        ReplacingFile file;
        // Create and Write touch only the temporary file, so the directory in the way is noticed
        // no earlier than Commit.
        ASSERT_EQ(file.Create((folder / "taken.bmp").string()), "");
        EXPECT_TRUE(file.Write(bytes));
        const std::string problem = file.Commit();
        EXPECT_EQ(problem.rfind("cannot replace '", 0), 0u) << problem;
    }
    EXPECT_TRUE(fs::is_directory(folder / "taken.bmp"));
    // The one entry is the directory made above: neither the abandoned nor the failed file left
    // its temporary file.
    EXPECT_EQ(EntriesIn(folder), 1u);
}

}  // namespace

}  // namespace quorrals
