/*
 * Checks an MP4 file by its box structure, without decoding any video. Mp4VideoProblem walks the
 * top-level boxes in the file, loads only the moov body and hands it to Mp4VideoFrames, which
 * descends through trak, mdia, minf and stbl to the sample count in stsz. Both walks apply the
 * same length rules, so a box may not reach past what contains it.
 */
#include "platform/mp4_check.h"

#include <fstream>
#include <vector>

namespace quorrals {

namespace {

// The movie box holds only tables; one larger than this is no movie of ours.
constexpr std::uint64_t kLargestMoov = std::uint64_t{1} << 28;

// Big-endian, as MP4 stores its numbers; the caller makes sure that 4 bytes are there.
std::uint32_t Word(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// The body points into the buffer that was parsed, so a Box is valid only as long as that buffer.
struct Box {
    std::string type;
    const std::uint8_t* body;
    std::uint64_t size;  // of the body
};

// The boxes that fill [at, at + size) exactly; false when one overruns it or is malformed.
bool Boxes(const std::uint8_t* at, std::uint64_t size, std::vector<Box>& boxes) {
    boxes.clear();
    while (size > 0) {
        if (size < 8) return false;
        std::uint64_t length = Word(at);
        std::uint64_t header = 8;
        // A length of 1 means that the real one follows the type in 64 bits, which makes the
        // header 16 bytes; 0 means that the box runs to the end.
        if (length == 1) {
            if (size < 16) return false;
            length = std::uint64_t{Word(at + 8)} << 32 | Word(at + 12);
            header = 16;
        } else if (length == 0) {
            length = size;
        }
        // A length below its header would make the body size wrap around, and the loop might never
        // advance. With 24 bytes left, a length of 16 gives a body of 8 and leaves 8 for the next
        // box.
        if (length < header || length > size) return false;
        boxes.push_back({std::string(reinterpret_cast<const char*>(at + 4), 4), at + header, length - header});
        at += length;
        size -= length;
    }
    return true;
}

const Box* Find(const std::vector<Box>& boxes, const char* type) {
    for (const Box& box : boxes) {
        if (box.type == type) return &box;
    }
    return nullptr;
}

// The sample count of a track's stsz box, where the track is a video track.
bool VideoTrackFrames(const Box& trak, std::uint64_t& frames) {
    std::vector<Box> level;
    if (!Boxes(trak.body, trak.size, level)) return false;
    const Box* mdia = Find(level, "mdia");
    // mdia points into level, which Boxes clears and refills. Its body and size are passed by
    // value, so the call is sound, but mdia must not be used after it; the same holds for minf and
    // stbl below.
    if (mdia == nullptr || !Boxes(mdia->body, mdia->size, level)) return false;
    const Box* hdlr = Find(level, "hdlr");
    // Version and flags, a word of 0, then the handler type.
    if (hdlr == nullptr || hdlr->size < 12 || std::string(reinterpret_cast<const char*>(hdlr->body + 8), 4) != "vide") {
        return false;
    }
    const Box* minf = Find(level, "minf");
    if (minf == nullptr || !Boxes(minf->body, minf->size, level)) return false;
    const Box* stbl = Find(level, "stbl");
    if (stbl == nullptr || !Boxes(stbl->body, stbl->size, level)) return false;
    const Box* stsz = Find(level, "stsz");
    // Version and flags, the common sample size, the sample count.
    if (stsz == nullptr || stsz->size < 12) return false;
    // Set only when the whole path was found, so a track that fails leaves frames as it was.
    frames = Word(stsz->body + 8);
    return true;
}

}  // namespace

bool Mp4VideoFrames(const std::uint8_t* moov, std::uint64_t size, std::uint64_t& frames) {
    std::vector<Box> tracks;
    if (!Boxes(moov, size, tracks)) return false;
    for (const Box& box : tracks) {
        // A track of another kind, or a malformed one, is passed over; the first video track with
        // a count decides.
        if (box.type == "trak" && VideoTrackFrames(box, frames)) return true;
    }
    return false;
}

std::string Mp4VideoProblem(const std::string& path, std::uint32_t frames) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return "it cannot be read";
    // The file was opened at its end, so the position is its size.
    const std::uint64_t fileSize = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    std::vector<std::uint8_t> moov;
    bool media = false;
    for (std::uint64_t at = 0; at < fileSize;) {
        std::uint8_t head[16];
        const std::uint64_t left = fileSize - at;
        if (left < 8 || !in.read(reinterpret_cast<char*>(head), 8)) return "it ends inside a box";
        std::uint64_t length = Word(head);
        std::uint64_t header = 8;
        if (length == 1) {
            if (left < 16 || !in.read(reinterpret_cast<char*>(head + 8), 8)) return "it ends inside a box";
            length = std::uint64_t{Word(head + 8)} << 32 | Word(head + 12);
            header = 16;
        } else if (length == 0) {
            length = left;
        }
        if (length < header || length > left) return "it ends inside a box";
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (type == "moov") {
            // The limit comes before the resize, so a damaged length cannot ask for a huge
            // allocation.
            if (length - header > kLargestMoov) return "its moov box is too large";
            moov.resize(length - header);
            if (!in.read(reinterpret_cast<char*>(moov.data()), static_cast<std::streamsize>(moov.size()))) {
                return "it ends inside its moov box";
            }
        } else {
            // An mdat box with a header and no body does not count as media.
            media = media || (type == "mdat" && length > header);
            // Measured from the start of the file, so the size of the header read does not matter.
            // After a moov box the read has already reached this point.
            in.seekg(static_cast<std::streamoff>(at + length));
        }
        at += length;
    }
    // A moov box without a body ends here too.
    if (moov.empty()) return "it has no moov box";
    if (!media) return "it has no media data";
    std::uint64_t counted = 0;
    if (!Mp4VideoFrames(moov.data(), moov.size(), counted)) return "it has no video track";
    if (counted != frames) return "it holds " + std::to_string(counted) + " frames, not " + std::to_string(frames);
    return "";
}

}  // namespace quorrals
