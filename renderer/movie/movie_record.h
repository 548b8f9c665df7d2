// What decides the frames of a movie, kept in its folder (movie.txt) so that a later run into the
// same folder can tell whether it makes the same movie: the start and end views, the number of
// frames, the size, the samples, the detail, the constant, the mode and the ease. The rate and the threads
// decide nothing of a frame.
#pragma once

#include <cstdint>
#include <string>

#include "engine/settings.h"

namespace quorrals {

inline constexpr const char* kMovieRecordName = "movie.txt";

struct MovieRecord {
    ViewBounds start;
    ViewBounds end;
    std::uint32_t frames;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t samples;
    std::uint32_t detail;
    double constantReal;
    double constantImag;
    bool julia;
    double ease = 0.0;
    // The end view as --center and --radius gave it, where it lies beyond double precision (end
    // is then unused); empty for an end view in doubles.
    std::string endCentre{};
    std::string endRadius{};
};

// One "name value" line each, numbers to the last bit.
std::string MovieRecordText(const MovieRecord& record);

// How the movie recorded in `stored` differs from this one: the first line that differs, as
// "--frames is 20, the folder's movie has 10", or "the folder's movie.txt is not a movie record";
// empty when they are the same movie.
[[nodiscard]] std::string MovieRecordDifference(const std::string& stored, const MovieRecord& record);

}  // namespace quorrals
