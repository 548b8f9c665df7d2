/*
 * Turns a movie's settings into a short text record and compares a stored record with the settings
 * of a new run. Both directions go through LinesOf, so writing and comparing share one table of
 * names, options, values and defaults. The comparison parses no numbers: it formats the new
 * settings the same way and compares strings.
 */
#include "renderer/movie/movie_record.h"

#include <cstdio>
#include <vector>

namespace quorrals {

namespace {

struct Line {
    const char* name;    // as the record writes it
    const char* option;  // the command line's option for it
    std::string value;
    // What a record made before the line existed means by its absence.
    const char* absent = "nothing";
    // Lines added later are written only where they say more than their absence.
    bool always = true;
};

// Seventeen significant digits identify a finite double exactly, so two unequal values never share
// a text; 0.1 becomes 0.10000000000000001.
std::string Real(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string Bounds(const ViewBounds& b) { return Real(b.x1) + "," + Real(b.x2) + "," + Real(b.y1) + "," + Real(b.y2); }

// The order here is the order of the lines in the record, and it decides which difference is
// reported first.
std::vector<Line> LinesOf(const MovieRecord& r) {
    return {
        {"view", "--view", Bounds(r.start)},
        {"to", "--to", r.endCentre.empty() ? Bounds(r.end) : "none"},
        {"center", "--center", r.endCentre.empty() ? "none" : r.endCentre, "none", false},
        {"radius", "--radius", r.endRadius.empty() ? "none" : r.endRadius, "none", false},
        {"frames", "--frames", std::to_string(r.frames)},
        {"size", "--size", std::to_string(r.width) + "x" + std::to_string(r.height)},
        {"samples", "--samples", std::to_string(r.samples)},
        {"detail", "--detail", std::to_string(r.detail)},
        {"constant", "--constant", Real(r.constantReal) + "," + Real(r.constantImag)},
        {"mode", "--julia", r.julia ? "julia" : "mandelbrot"},
        {"ease", "--ease", Real(r.ease), "0"},
    };
}

constexpr const char* kFirstLine = "quorrals-render movie";

}  // namespace

std::string MovieRecordText(const MovieRecord& record) {
    std::string text = std::string(kFirstLine) + "\n";
    for (const Line& line : LinesOf(record)) {
        if (line.always || line.value != line.absent) text += std::string(line.name) + " " + line.value + "\n";
    }
    return text;
}

std::string MovieRecordDifference(const std::string& stored, const MovieRecord& record) {
    if (stored.rfind(std::string(kFirstLine) + "\n", 0) != 0) {
        return std::string("the folder's ") + kMovieRecordName + " is not a movie record";
    }
    for (const Line& line : LinesOf(record)) {
        // The newline in front ties the name to the start of a line; the one that ends the heading
        // serves the first entry.
        std::string key = "\n";
        key.append(line.name).append(" ");
        const std::size_t at = stored.find(key);
        // A record without an ease line counts as "0" and so matches a movie with ease 0.0, while
        // "nothing" equals no value in the table.
        std::string value = line.absent;
        if (at != std::string::npos) {
            const std::size_t from = at + key.size();
            // If no newline follows, find gives npos and the oversized length makes substr stop at
            // the end of the text.
            value = stored.substr(from, stored.find('\n', from) - from);
        }
        if (value != line.value) {
            std::string difference = line.option;
            difference.append(" is ").append(line.value).append(", the folder's movie has ").append(value);
            return difference;
        }
    }
    return "";
}

}  // namespace quorrals
