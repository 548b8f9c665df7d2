// A movie's folder: frames found on disk are used only when whole, an MP4 only when its container
// counts the frames, a folder holds one movie and one run at a time, and ffmpeg gets bounded time.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "renderer/movie/movie_folder.h"
#include "renderer/movie/movie_record.h"
#include "platform/mp4_check.h"
#include "picture/png_check.h"
#include "platform/video_encoder.h"

namespace quorrals {

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// Appends the most significant byte first, the order that both PNG chunks and MP4 boxes use: 40
// becomes 00 00 00 28 in hex.
void PutWord(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length field counts the data alone, while the CRC covers the four type letters and the data.
// That is why the two are joined in one buffer before crc32 runs. The type must have at least four
// characters.
void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    PutWord(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutWord(out, static_cast<std::uint32_t>(crc32(0L, typed.data(), static_cast<uInt>(typed.size()))));
}

// An 8-bit RGB PNG of this size written here, independently of the renderer's encoder.
Bytes SmallPng(std::uint32_t width, std::uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutWord(header, width);
    PutWord(header, height);
    // Bit depth 8, colour type 2 for RGB, then the standard compression and filter methods and no
    // interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    Bytes rows;
    for (std::uint32_t j = 0; j < height; ++j) {
        // Each row starts with a filter byte, 0 for unfiltered, so a row takes 1 + 3 * width
        // bytes: 121 for a width of 40.
        rows.push_back(0);
        for (std::uint32_t k = 0; k < 3 * width; ++k) rows.push_back(static_cast<std::uint8_t>(j * 7 + k * 13));
    }
    // compressBound gives the largest size the packed rows can need. compress then overwrites size
    // with the length it really used, and the resize cuts the unused tail, which would otherwise
    // end up inside the IDAT chunk.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    Bytes packed(size);
    compress(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(size);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed when the
// statement ends and the code under test can read the file straight away.
void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, so a comparison with expected contents
// fails rather than throws.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives a test its own empty folder, named after the process and the test so that parallel runs do
// not share one. What an earlier process with the same number left there is removed first.
class MovieFolder : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("quorrals-movie-folder-" + std::to_string(getpid()) + "-" +
                                              std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(MovieFolder, AFrameOnDiskCountsOnlyWhenItIsAWholePictureOfTheMovieSize) {
    const Bytes good = SmallPng(40, 30);
    Bytes flipped = good;
    // The file ends with 12 bytes of IEND, preceded by the 4 bytes of the IDAT CRC. Byte size - 20
    // is therefore the first of the last four data bytes, which hold zlib's own checksum.
    flipped[good.size() - 20] ^= 0x10;  // inside the IDAT chunk: its CRC fails
    Bytes trailing = good;
    trailing.push_back(0);
    // An empty chunk takes 12 bytes: length, type and CRC. Cutting exactly those leaves a file
    // that stops on a chunk boundary with its other CRCs right, so only the absence of IEND can
    // give it away.
    Bytes noEnd(good.begin(), good.end() - 12);
    const struct {
        const char* name;
        Bytes bytes;
        std::uint32_t width;
        bool whole;
    } cases[] = {
        {"good", good, 40, true},
        {"other size", good, 41, false},
        {"first 40 bytes", Bytes(good.begin(), good.begin() + 40), 40, false},
        {"half", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), 40, false},
        {"empty", {}, 40, false},
        {"hello", {'h', 'e', 'l', 'l', 'o', '\n'}, 40, false},
        {"a flipped bit", flipped, 40, false},
        {"a byte after the end", trailing, 40, false},
        {"no IEND", noEnd, 40, false},
    };
    // The cuts fall in different places: 40 bytes take in the signature (8) and IHDR (25) and stop
    // 7 bytes into IDAT. An empty problem text means that the picture is whole.
    for (const auto& c : cases) {
        Write(folder / "frame.png", c.bytes);
        EXPECT_EQ(PngPictureProblem((folder / "frame.png").string(), c.width, 30).empty(), c.whole) << c.name;
    }
    // Rows whose zlib stream is whole but one row short, with every CRC right.
    Bytes shortRows = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutWord(header, 2);
    PutWord(header, 2);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutChunk(shortRows, "IHDR", header);
    // One filter byte and two RGB pixels make 7 bytes. The header promises two such rows, 14
    // bytes, so only a check that unpacks the data and counts its bytes can notice the loss.
    Bytes row = {0, 1, 2, 3, 4, 5, 6};
    uLongf size = compressBound(7);
    Bytes packed(size);
    compress(packed.data(), &size, row.data(), 7);
    packed.resize(size);
    PutChunk(shortRows, "IDAT", packed);
    PutChunk(shortRows, "IEND", {});
    Write(folder / "short.png", shortRows);
    EXPECT_NE(PngPictureProblem((folder / "short.png").string(), 2, 2), "");
    EXPECT_NE(PngPictureProblem((folder / "missing.png").string(), 2, 2), "");
}

// Boxes of an MP4: a 32-bit size, the type, the body.
Bytes Box(const char* type, const Bytes& body) {
    // The size field includes its own 4 bytes and the type's 4, so a 12-byte body makes a box of
    // size 20.
    Bytes box;
    PutWord(box, static_cast<std::uint32_t>(body.size() + 8));
    box.insert(box.end(), type, type + 4);
    box.insert(box.end(), body.begin(), body.end());
    return box;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A file with an ftyp box, media data and a movie box whose video track counts `frames` samples,
// beside a sound track that counts others.
Bytes SmallMp4(std::uint32_t frames) {
    auto track = [](const char* handler, std::uint32_t samples) {
        // The handler type stands after 8 bytes of an hdlr body and the sample count after 8 bytes
        // of an stsz body, hence the zeros in front of both.
        Bytes hdlr = {0, 0, 0, 0, 0, 0, 0, 0};
        hdlr.insert(hdlr.end(), handler, handler + 4);
        Bytes stsz = {0, 0, 0, 0, 0, 0, 0, 0};
        PutWord(stsz, samples);
        return Box("trak", Box("mdia", Join({Box("hdlr", hdlr), Box("minf", Box("stbl", Box("stsz", stsz)))})));
    };
    // The sound track comes first and counts 99, so taking the first track or adding up the tracks
    // gives a wrong number. The ftyp box takes 16 bytes and the mdat box 108, which puts the start
    // of moov at byte 124, where the test below cuts the file.
    return Join({Box("ftyp", {'i', 's', 'o', 'm', 0, 0, 2, 0}), Box("mdat", Bytes(100, 7)),
                 Box("moov", Join({track("soun", 99), track("vide", frames)}))});
}

TEST_F(MovieFolder, AVideoCountsOnlyWhenItsContainerIsWholeAndCountsTheFrames) {
    const Bytes good = SmallMp4(10);
    const struct {
        const char* name;
        Bytes bytes;
        bool whole;
    } cases[] = {
        {"good", good, true},
        {"9 frames", SmallMp4(9), false},
        {"cut short", Bytes(good.begin(), good.end() - 5), false},
        {"without its moov box", Bytes(good.begin(), good.begin() + 124), false},
        {"empty", {}, false},
        {"a trailing byte", Join({good, {0}}), false},
    };
    // The cut of 5 bytes leaves moov claiming more than the file holds, and the added zero is too
    // short to be a box. The 9-frame file is well formed and fails on its count alone.
    for (const auto& c : cases) {
        Write(folder / "movie.mp4", c.bytes);
        EXPECT_EQ(Mp4VideoProblem((folder / "movie.mp4").string(), 10).empty(), c.whole) << c.name;
    }
}

// The movie that the folder tests start from: 10 frames of 320 x 200. Tests change single fields
// of a copy, and the expected messages below quote these values.
const MovieRecord kRecord{{-2, 1, -1, 1}, {-0.746, -0.7425, 0.1305, 0.13283}, 10, 320, 200, 1, 2000, 0.0, 0.0, false};

TEST(MovieRecord, NamesWhatDiffersFromTheFoldersMovie) {
    // The stored side is text and the wanted side a record, as they are when a run finds an
    // earlier record in its folder. An empty difference means the same movie.
    const std::string stored = MovieRecordText(kRecord);
    EXPECT_EQ(MovieRecordDifference(stored, kRecord), "");
    MovieRecord other = kRecord;
    other.frames = 20;
    EXPECT_EQ(MovieRecordDifference(stored, other), "--frames is 20, the folder's movie has 10");
    other = kRecord;
    other.width = 640;
    other.height = 400;
    EXPECT_EQ(MovieRecordDifference(stored, other), "--size is 640x400, the folder's movie has 320x200");
    other = kRecord;
    other.julia = true;
    EXPECT_EQ(MovieRecordDifference(stored, other), "--julia is julia, the folder's movie has mandelbrot");
    other = kRecord;
    // The closest double to -2 on the side of zero. Bounds are written with enough digits to tell
    // such neighbours apart, since a movie with slightly different bounds has different frames.
    // The rfind at position 0 tests only how the message starts.
    other.start.x1 = std::nextafter(-2.0, 0.0);
    EXPECT_EQ(MovieRecordDifference(stored, other).rfind("--view is -1.9999999999999998,", 0), 0u);
    other = kRecord;
    other.ease = 0.1;
    EXPECT_EQ(MovieRecordDifference(stored, other), "--ease is 0.10000000000000001, the folder's movie has 0");
    // A record from before the ease was recorded holds an even zoom.
    std::string older = stored.substr(0, stored.find("ease "));
    // The cut drops the ease entry and whatever follows it. A missing ease is taken as 0, so the
    // text matches kRecord but not the copy whose ease is still 0.1 from above.
    EXPECT_EQ(MovieRecordDifference(older, kRecord), "");
    EXPECT_NE(MovieRecordDifference(older, other), "");
    EXPECT_NE(MovieRecordDifference("hello", kRecord), "");
    // The right first line and one right field are not enough: a record lacking the other fields
    // is no match.
    EXPECT_NE(MovieRecordDifference("quorrals-render movie\nview -2,1,-1,1\n", kRecord), "");
}

TEST_F(MovieFolder, OneRunAtATimeClearsWhatKilledRunsLeft) {
    // Two leftovers of interrupted runs, a temporary frame and a partly written video, lie beside
    // a finished frame and a file that has nothing to do with the movie. Only the first two may
    // go.
    Write(folder / "frame-000006.png.0a1b2c3d.tmp", {1});
    Write(folder / "movie.mp4.part.mp4", {1});
    Write(folder / "frame-000001.png", SmallPng(4, 4));
    Write(folder / "notes.txt", {1});
    // Holds the folder until the test ends, which is what makes the second attempt below meet a
    // lock.
    FolderLock first;
    ASSERT_EQ(PrepareMovieFolder(folder.string(), kRecord, false, first), "");
    EXPECT_FALSE(fs::exists(folder / "frame-000006.png.0a1b2c3d.tmp"));
    EXPECT_FALSE(fs::exists(folder / "movie.mp4.part.mp4"));
    EXPECT_TRUE(fs::exists(folder / "frame-000001.png"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_EQ(Read(folder / kMovieRecordName), MovieRecordText(kRecord));

    // A second run while the first holds the folder: refused, and it removes nothing.
    Write(folder / "frame-000002.png.00000000.tmp", {1});
    // The lock must refuse a second holder even within one process. It also has to be taken before
    // the clearing starts, because the temporary file here could be one that the first run is
    // still writing.
    FolderLock second;
    EXPECT_EQ(PrepareMovieFolder(folder.string(), kRecord, false, second),
              "the folder '" + folder.string() + "' is in use by another run");
    EXPECT_TRUE(fs::exists(folder / "frame-000002.png.00000000.tmp"));
}

TEST_F(MovieFolder, AnotherMovieIsRefusedUnlessTheFolderStartsOver) {
    {
        // The inner block releases the lock at its end. Held any longer, it would make the next
        // call report the folder as in use instead of comparing the movies.
        FolderLock lock;
        ASSERT_EQ(PrepareMovieFolder(folder.string(), kRecord, false, lock), "");
    }
    Write(folder / "frame-000001.png", SmallPng(4, 4));
    Write(folder / "movie.mp4", {1});
    MovieRecord other = kRecord;
    other.frames = 20;
    {
        FolderLock lock;
        EXPECT_EQ(PrepareMovieFolder(folder.string(), other, false, lock),
                  "the folder '" + folder.string() +
                      "' holds another movie (--frames is 20, the folder's movie has 10); give --start-over to make "
                      "this one there instead");
        // A refusal leaves the frames of the stored movie where they are.
        EXPECT_TRUE(fs::exists(folder / "frame-000001.png"));
    }
    FolderLock lock;
    // Starting over removes the old frames and video before the new record counts. Otherwise a
    // 20-frame movie could take up frames made for the 10-frame one.
    ASSERT_EQ(PrepareMovieFolder(folder.string(), other, true, lock), "");
    EXPECT_FALSE(fs::exists(folder / "frame-000001.png"));
    EXPECT_FALSE(fs::exists(folder / "movie.mp4"));
    EXPECT_EQ(Read(folder / kMovieRecordName), MovieRecordText(other));
}

// ffmpeg stand-ins on the PATH, each a shell script.
class FakeEncoder : public MovieFolder {
protected:
    // The test folder goes in front of the PATH, so "ffmpeg" finds the script there, while the
    // script itself still finds cat, head and sleep further along.
    void SetUp() override {
        MovieFolder::SetUp();
        const char* path = std::getenv("PATH");
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        oldPath = path != nullptr ? path : "";
        setenv("PATH", (folder.string() + ":" + oldPath).c_str(), 1);
        // At 1 MiB the frame is far larger than a pipe's usual buffer, so writing it to an encoder
        // that does not read has to block. The hanging test depends on that.
        Write(folder / "frame.png", Bytes(1 << 20, 1));
        Write(folder / "movie.mp4", {'o', 'l', 'd'});
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the old PATH has to come back before
        // other tests run.
        setenv("PATH", oldPath.c_str(), 1);
        MovieFolder::TearDown();
    }
    // Writes the script and closes it before it is made executable and run; a second call in one
    // test replaces the first script.
    void Encoder(const std::string& body) {
        const fs::path script = folder / "ffmpeg";
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    // Sends the same picture twice, so a video passes the check only if it counts 2 frames.
    std::string Encode(const EncoderTimeouts& timeouts) {
        return EncodeVideo({(folder / "frame.png").string(), (folder / "frame.png").string()}, 30.0,
                           (folder / "movie.mp4").string(), kEncoderDefaultCrf, timeouts);
    }
    std::string oldPath;
};

TEST_F(FakeEncoder, ABrokenVideoKeepsTheOldOneWhateverTheEncoderSays) {
    // As ffmpeg on a full disk: the trailer is not written, and the exit code is 0.
    Encoder("cat >/dev/null; for last; do :; done; head -c 49152 /dev/zero >\"$last\"; exit 0");
    const std::string problem = Encode({});
    EXPECT_NE(problem.find("is broken"), std::string::npos) << problem;
    EXPECT_EQ(Read(folder / "movie.mp4"), "old");
    EXPECT_FALSE(fs::exists(folder / "movie.mp4.part.mp4"));

    const Bytes video = SmallMp4(2);
    Write(folder / "good.mp4", video);
    Encoder("cat >/dev/null; for last; do :; done; cp '" + (folder / "good.mp4").string() + "' \"$last\"");
    EXPECT_EQ(Encode({}), "");
    EXPECT_EQ(Read(folder / "movie.mp4"), std::string(video.begin(), video.end()));
}

TEST_F(FakeEncoder, AnEncoderThatHangsIsEndedInBoundedTime) {
    // With exec the sleep takes the place of the shell, so ending the process ends the sleep too.
    // This script never reads, so it runs into the limit on writing frames; the next one reads
    // everything and runs into the limit on finishing.
    Encoder("exec sleep 30");
    std::string problem = Encode({1, 1});
    EXPECT_NE(problem.find("stopped reading"), std::string::npos) << problem;
    Encoder("cat >/dev/null; exec sleep 30");
    problem = Encode({1, 1});
    EXPECT_NE(problem.find("did not finish"), std::string::npos) << problem;
    EXPECT_EQ(Read(folder / "movie.mp4"), "old");
}

// ffmpeg's quality only where one is asked for; the warning only for frames beyond level 5.2.
TEST(VideoEncoder, AsksForTheQualityGivenAndWarnsOfLevelsPlayersRefuse) {
    const std::vector<std::string> plain = VideoEncoderArguments(30.0, "m.mp4");
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "-crf"), 0);
    const std::vector<std::string> tuned = VideoEncoderArguments(30.0, "m.mp4", 18);
    const auto at = std::find(tuned.begin(), tuned.end(), "-crf");
    ASSERT_NE(at, tuned.end());
    EXPECT_EQ(*(at + 1), "18");
    // The output file has to stay the last argument: the scripts above find it by that place.
    EXPECT_EQ(tuned.back(), "m.mp4");
    const struct {
        std::uint32_t width, height;
        double fps;
        bool warns;
    } cases[] = {
        {1920, 1080, 60, false}, {3840, 2160, 60, false}, {4096, 2304, 30, false}, {3840, 2560, 30, true},
        {4096, 2304, 60, true},  {8688, 64, 30, false},   {8704, 64, 30, true},   {1, 1, 1000, false},
        {7680, 4320, 1, true},
    };
    // The limits count blocks of 16 x 16 pixels. 4096 x 2304 is 256 * 144 = 36864 blocks, the most
    // that level 5.2 takes in a frame, and passes at 30 frames a second but is too many blocks a
    // second at 60. 3840 x 2560 has 38400 and fails at once. A side may have 543 blocks, so 8688
    // passes and 8704 does not.
    for (const auto& c : cases) {
        EXPECT_EQ(H264LevelWarning(c.width, c.height, c.fps).empty(), !c.warns) << c.width << "x" << c.height << " " << c.fps;
    }
}

}  // namespace

}  // namespace quorrals
