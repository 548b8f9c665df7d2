// What a picture remembers of how it was made: the options that make it again, one per line as
// on the command line, stored in a PNG's text chunk; and reading them back for --from, from such
// a picture or from a plain-text location file of the same lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture_strips.h"
#include "renderer/render_options.h"

namespace quorrals {

// The keyword of the text chunk that holds the options.
inline constexpr const char* kOptionsKeyword = "quorrals-options";

// The options that make the request's picture again: the view (--view with the bounds' doubles
// in their shortest exact form, or --center and --radius as given), --size, --samples, --detail,
// --constant as given, --julia and --double when set; each line ends in a line feed.
std::string StoredOptionsText(const RenderRequest& request);

// The shape of the request's picture file, with its text chunks (Software, and the options) for a PNG.
PictureShape PictureShapeOf(const RenderRequest& request);

// One option read back: "--size" with "600x400", or a flag with no value; the line it was on.
struct StoredOption {
    std::string name;
    std::string value;
    bool flag = false;
    std::uint32_t line = 0;
};

// The options of a location file's text: one "--NAME VALUE" or "--NAME" a line, blank lines and
// lines starting with '#' left out, each option at most once, --view not with --center or
// --radius. The problem as "line N: ...", or empty.
[[nodiscard]] std::string ParseStoredOptions(const std::string& text, std::vector<StoredOption>& options);

// The options of the file at path (UTF-8): a PNG's options text, or a location file. The problem,
// naming the file (and the line), or empty.
[[nodiscard]] std::string ReadStoredOptions(const std::string& path, std::vector<StoredOption>& options);

}  // namespace quorrals
