// The query of a request to quorrals-serve (a view, a poster, a probe), read strictly: numbers only,
// each parameter at most once, nothing unknown. Pure code: it opens nothing and runs nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorrals {

// What a request may ask for; a picture of the page and a poster differ only in these bounds.
struct QueryLimits {
    std::uint32_t maxSide = 4096;
    std::uint32_t maxSamples = 4;
    std::uint32_t maxDetail = 16777216;
    // Characters of one coordinate's decimal text: the three pairs of a query fit in the 8 KiB of a
    // request's address, and 1500 digits reach below the deep mode's finest views.
    std::size_t maxDigits = 1500;
};

inline constexpr QueryLimits kViewLimits{};
inline constexpr QueryLimits kPosterLimits{16384, 16, 16777216, 1500};

struct ViewQuery {
    // Decimal text, passed on as it came: the centre, half the picture's height, the constant.
    std::string centreRe = "-0.5";
    std::string centreIm = "0";
    std::string radius = "1";
    std::uint32_t width = 600;
    std::uint32_t height = 400;
    std::uint32_t detail = 200;
    std::uint32_t samples = 1;
    bool julia = false;
    std::string constantRe = "0";
    std::string constantIm = "0";
    // A pixel of the picture, from its top left corner: the probe's.
    bool hasPixel = false;
    std::uint32_t pixelX = 0;
    std::uint32_t pixelY = 0;
    // Which page asks, and its count of requests: a later one supersedes an earlier one.
    std::string page;
    std::uint64_t sequence = 0;
};

struct ParsedQuery {
    ViewQuery query;
    // One line on what is wrong, or empty.
    std::string problem;
};

// Reads the text after the '?' of a request's address, percent escapes decoded.
ParsedQuery ParseViewQuery(std::string_view query, const QueryLimits& limits);

// The quorrals-render options that make the query's picture (no output file): every value is
// text the parser has already checked.
std::vector<std::string> RendererArguments(const ViewQuery& query);

// The same as one line, after the program's name.
std::string RendererCommandLine(const ViewQuery& query, std::string_view program, std::string_view output);

}  // namespace quorrals
