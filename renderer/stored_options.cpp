/*
 * Turns a render request into lines of options and such lines back into a checked list. On the way
 * out, PictureShapeOf attaches the text from StoredOptionsText to a PNG's shape under
 * kOptionsKeyword. On the way back, ReadStoredOptions fetches the text under that same keyword, or
 * takes a plain file whole, and hands either to ParseStoredOptions, so both sources obey the same
 * rules. The table kStorable decides which names are accepted, and values are kept as text without
 * checking their numbers. Problems travel up as strings, each level adding its line number or file
 * name in front.
 */
#include "renderer/stored_options.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "picture/png_text.h"

namespace quorrals {

namespace {

// A location file is a few lines; anything longer is not one.
constexpr std::size_t kMaxLocationFile = kMaxPngText;

// flag marks an option that stands alone; the others must have a value, and ParseLine enforces
// both.
struct StorableOption {
    const char* name;
    bool flag;
};
// The options that describe a picture, and nothing that names a file or a folder.
constexpr std::array<StorableOption, 10> kStorable{{{"--view", false},
                                                   {"--center", false},
                                                   {"--radius", false},
                                                   {"--reference", false},
                                                   {"--size", false},
                                                   {"--samples", false},
                                                   {"--detail", false},
                                                   {"--constant", false},
                                                   {"--julia", true},
                                                   {"--double", true}}};

// The shortest decimal that reads back as the same double.
std::string ExactText(double value) {
    // The longest shortest form of a double, such as -1.7976931348623157e+308, has 24 characters,
    // so 32 always suffice and the error code needs no test. No terminating zero is written, hence
    // the length from result.ptr.
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The result points into the caller's text and must not outlive it. Dropping '\r' at the end lets
// files with CRLF line ends through.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool IsPrintableAscii(std::string_view text) {
    for (char c : text) {
        // Bytes above 127 fail whether char is signed (negative, so below 32) or unsigned (above
        // 126).
        if ((c < 32 && c != '\t') || c > 126) return false;
    }
    return true;
}

// One line's option; the problem, or empty.
std::string ParseLine(std::string_view line, StoredOption& option) {
    // Tested first, so that the later messages, which quote parts of the line, hold nothing but
    // printable characters and tabs.
    if (!IsPrintableAscii(line)) return "expected --OPTION [VALUE] in plain characters";
    const std::size_t space = line.find_first_of(" \t");
    const std::string name(line.substr(0, space));
    // substr(npos) would throw, so a line without a space gets an empty value here. "--size
    // 600x400" gives the name "--size" and the value "600x400".
    const std::string value(space == std::string_view::npos ? std::string_view() : Trimmed(line.substr(space)));
    if (name.size() < 3 || name.compare(0, 2, "--") != 0) return "expected --OPTION [VALUE], got '" + std::string(line) + "'";
    const StorableOption* known = nullptr;
    for (const StorableOption& storable : kStorable) {
        if (name == storable.name) known = &storable;
    }
    if (known == nullptr) return "unknown option '" + name + "'";
    if (known->flag && !value.empty()) return name + " takes no value";
    if (!known->flag && value.empty()) return name + " needs a value";
    // Spaces around the value are already gone, so one found here lies inside it, as in "--size
    // 600 x 400".
    if (value.find_first_of(" \t") != std::string::npos) return name + " takes one value, got '" + value + "'";
    option.name = name;
    option.value = value;
    option.flag = known->flag;
    return "";
}

bool Has(const std::vector<StoredOption>& options, std::string_view name) {
    for (const StoredOption& option : options) {
        if (option.name == name) return true;
    }
    return false;
}

}  // namespace

// Each name written here must also stand in kStorable with the matching flag, or
// ParseStoredOptions refuses the text. A non-empty centreText selects the textual centre and
// radius, which are copied as they are; otherwise the view comes from the bounds' doubles.
std::string StoredOptionsText(const RenderRequest& request) {
    const PictureDescription& picture = request.picture;
    std::string text;
    if (!request.centreText.empty()) {
        text += "--center " + request.centreText + "\n--radius " + request.radiusText + "\n";
        if (!request.referenceText.empty()) text += "--reference " + request.referenceText + "\n";
    } else {
        const ViewBounds& b = picture.bounds;
        text += "--view " + ExactText(b.x1) + "," + ExactText(b.x2) + "," + ExactText(b.y1) + "," + ExactText(b.y2) + "\n";
    }
    text += "--size " + std::to_string(picture.width) + "x" + std::to_string(picture.height) + "\n";
    text += "--samples " + std::to_string(request.samples) + "\n";
    text += "--detail " + std::to_string(picture.escape.detail) + "\n";
    if (!request.constantText.empty()) text += "--constant " + request.constantText + "\n";
    if (!picture.escape.usePoint) text += "--julia\n";
    if (request.doubleEngine) text += "--double\n";
    return text;
}

PictureShape PictureShapeOf(const RenderRequest& request) {
    PictureShape shape(request.format, request.picture.width, request.picture.height);
    if (request.format == PictureFormat::Png) {
        shape.texts = {{"Software", VersionLine()}, {kOptionsKeyword, StoredOptionsText(request)}};
    }
    return shape;
}

// After a problem, options still holds the lines accepted before the bad one, so callers must look
// at the result first.
std::string ParseStoredOptions(const std::string& text, std::vector<StoredOption>& options) {
    options.clear();
    std::string_view rest = text;
    for (std::uint32_t number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = Trimmed(rest.substr(0, end));
        // On a last line without a line feed, end + 1 would wrap round to 0 and the loop would
        // never finish.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // The loop still counts skipped lines, so the numbers in messages match the file. A '#'
        // after an option starts no comment.
        if (line.empty() || line.front() == '#') continue;
        StoredOption option;
        std::string problem = ParseLine(line, option);
        if (problem.empty() && Has(options, option.name)) problem = option.name + " is given twice";
        const bool view = option.name == "--view";
        const bool centre = option.name == "--center" || option.name == "--radius";
        // Tested from both sides, so the conflict is found whichever option comes first.
        if (problem.empty() && ((view && (Has(options, "--center") || Has(options, "--radius"))) ||
                                (centre && Has(options, "--view")))) {
            problem = "--view cannot go with --center and --radius";
        }
        if (!problem.empty()) return "line " + std::to_string(number) + ": " + problem;
        option.line = number;
        options.push_back(option);
    }
    return "";
}

std::string ReadStoredOptions(const std::string& path, std::vector<StoredOption>& options) {
    const std::string file = "'" + path + "'";
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) return file + " cannot be read";
    char start[8] = {};
    in.read(start, sizeof start);
    // The content decides, not the file's extension. A file shorter than eight bytes cannot be a
    // PNG and is read as text.
    const bool png = in.gcount() == 8 && std::string_view(start, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
    std::string text;
    if (png) {
        in.close();
        if (std::string problem = ReadPngText(path, kOptionsKeyword, text); !problem.empty()) {
            return file + ": " + problem;
        }
    } else {
        // A file shorter than eight bytes has set the fail bit in the first read, and without
        // clearing it seekg and the next read would do nothing.
        in.clear();
        in.seekg(0);
        // One byte beyond the limit tells a file that is too long, without reading all of it.
        text.resize(kMaxLocationFile + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // Reaching the end early is the normal case and sets the fail bit too, so only bad()
        // counts as an error here; gcount gives the true length.
        if (in.bad()) return file + " cannot be read";
        text.resize(static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxLocationFile) return file + " is too long for a location file";
    }
    std::string problem = ParseStoredOptions(text, options);
    return problem.empty() ? "" : file + " " + problem;
}

}  // namespace quorrals
