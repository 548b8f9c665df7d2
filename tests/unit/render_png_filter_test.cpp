#include "picture/png_strip_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace quorrals {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::uint32_t>;

// The filters written out as the format defines them. Paeth's choices are counted, a for left,
// b for above, c for above-left.
struct PaethChoices {
    std::array<int, 3> taken{};
};

int ReferencePaeth(int a, int b, int c, PaethChoices& choices) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    const int choice = pa <= pb && pa <= pc ? 0 : (pb <= pc ? 1 : 2);
    ++choices.taken[choice];
    return choice == 0 ? a : (choice == 1 ? b : c);
}

constexpr std::uint8_t kSub = 1, kPaeth = 4;

Bytes ReferenceFilter(std::uint8_t type, const Bytes& row, const Bytes& above, PaethChoices& choices) {
    Bytes out(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int a = i >= 3 ? row[i - 3] : 0, b = above[i], c = i >= 3 ? above[i - 3] : 0;
        out[i] = static_cast<std::uint8_t>(row[i] - (type == kSub ? a : ReferencePaeth(a, b, c, choices)));
    }
    return out;
}

// The filter type byte and the filtered bytes of each row of one strip: Sub for its first row,
// whose row above belongs to another strip, Paeth for the others.
Bytes ReferenceStrip(const std::vector<Words>& rows, PaethChoices& choices) {
    Bytes result;
    Bytes above;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        Bytes row;
        for (std::uint32_t w : rows[r]) {
            row.insert(row.end(), {std::uint8_t(w >> 16), std::uint8_t(w >> 8), std::uint8_t(w)});
        }
        const std::uint8_t type = r == 0 ? kSub : kPaeth;
        const Bytes filtered = ReferenceFilter(type, row, r == 0 ? row : above, choices);
        result.push_back(type);
        result.insert(result.end(), filtered.begin(), filtered.end());
        above = row;
    }
    return result;
}

Bytes InflateRaw(std::span<const std::uint8_t> deflated, std::size_t size) {
    Bytes out(size + 1);
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    stream.next_in = const_cast<std::uint8_t*>(deflated.data());
    stream.avail_in = static_cast<uInt>(deflated.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - stream.avail_out);
    inflateEnd(&stream);
    return out;
}

Bytes EncodeStrip(PngStripEncoder& encoder, const std::vector<Words>& rows) {
    const std::uint32_t width = static_cast<std::uint32_t>(rows[0].size());
    Bytes segment(PngStripEncoder::SegmentBound(width, static_cast<std::uint32_t>(rows.size())));
    PngSegment result;
    EXPECT_TRUE(encoder.Begin(segment));
    for (const Words& row : rows) EXPECT_TRUE(encoder.AddRow(row.data()));
    EXPECT_TRUE(encoder.End(true, result));
    const Bytes filtered = InflateRaw({segment.data(), result.deflatedSize}, result.filteredSize);
    EXPECT_EQ(filtered.size(), result.filteredSize);
    EXPECT_EQ(adler32(1, filtered.data(), static_cast<uInt>(filtered.size())), result.filteredAdler);
    return filtered;
}

// Rows whose bytes come from a few values, so that Paeth's distances tie often.
std::vector<Words> RowsFrom(const std::vector<std::uint8_t>& values, std::uint32_t width, std::size_t count,
                            unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
    std::vector<Words> rows(count, Words(width));
    for (Words& row : rows) {
        for (std::uint32_t& w : row) w = std::uint32_t{values[pick(random)]} << 16 | values[pick(random)] << 8 | values[pick(random)];
    }
    return rows;
}

// Adds a smooth ramp to every byte, along which Paeth takes above-left as well.
std::vector<Words> Ramp(std::vector<Words> rows, int step) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            const std::uint32_t shift = static_cast<std::uint32_t>((r + k) * step) & 0xFF;
            const std::uint32_t w = rows[r][k];
            std::uint32_t out = 0;
            for (int s = 0; s <= 16; s += 8) out |= (((w >> s) + shift) & 0xFF) << s;
            rows[r][k] = out;
        }
    }
    return rows;
}

TEST(PngFilter, BytesMatchTheFiltersAppliedByteByByte) {
    const std::vector<std::uint8_t> nearEdges = {0, 1, 2, 126, 127, 128, 129, 130, 253, 254, 255};
    const std::vector<std::uint8_t> twoValues = {0, 255};
    const std::vector<std::uint8_t> close = {100, 101, 102};
    struct Case {
        const char* name;
        std::vector<Words> rows;
    };
    std::vector<Case> cases = {
        {"all zero: Paeth's distances all tie", std::vector<Words>(3, Words(7, 0))},
        {"one colour", std::vector<Words>(3, Words(9, 0x808080))},
        {"alternating 0/255 columns", {Words{0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF}, Words{0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0}}},
    };
    for (std::uint32_t width : {1u, 2u, 3u, 5u, 6u, 7u, 11u, 16u, 24u, 37u, 150u}) {
        for (unsigned seed = 0; seed < 4; ++seed) {
            cases.push_back({"near 0/128/255", RowsFrom(nearEdges, width, 24, seed)});
            cases.push_back({"two values", RowsFrom(twoValues, width, 24, seed + 10)});
            cases.push_back({"close values", RowsFrom(close, width, 24, seed + 20)});
            cases.push_back({"ramp over close values", Ramp(RowsFrom(close, width, 24, seed + 30), 1 + seed)});
            cases.push_back({"ramp over edge values", Ramp(RowsFrom(nearEdges, width, 24, seed + 40), 3)});
        }
    }
    // Rows that together, or each alone, fill more than zlib's window: the encoder starts the
    // window over between them.
    cases.push_back({"two rows to a window", RowsFrom(close, 9000, 7, 50)});
    cases.push_back({"rows wider than a window", Ramp(RowsFrom(nearEdges, 30000, 4, 51), 2)});
    PaethChoices choices;
    for (const Case& c : cases) {
        const std::uint32_t width = static_cast<std::uint32_t>(c.rows[0].size());
        PngStripEncoder encoder;
        ASSERT_TRUE(encoder.Prepare(width));
        const Bytes expected = ReferenceStrip(c.rows, choices);
        // Twice, so that the second strip shows that nothing of the first is taken as its row above.
        for (int pass = 0; pass < 2; ++pass) {
            const Bytes actual = EncodeStrip(encoder, c.rows);
            ASSERT_EQ(actual.size(), expected.size()) << c.name << ", width " << width;
            const std::size_t stride = std::size_t{3} * width + 1;
            for (std::size_t r = 0; r < c.rows.size(); ++r) {
                const Bytes want(expected.begin() + r * stride, expected.begin() + (r + 1) * stride);
                const Bytes got(actual.begin() + r * stride, actual.begin() + (r + 1) * stride);
                ASSERT_EQ(got, want) << c.name << ", width " << width << ", row " << r << ", pass " << pass;
            }
        }
    }
    // The fixture only proves something if Paeth takes each of its three bytes somewhere.
    for (int choice = 0; choice < 3; ++choice) EXPECT_GT(choices.taken[choice], 0) << "choice " << choice << " never taken";
}

}  // namespace

}  // namespace quorrals
