/*
 * Reads a request's query text into a ViewQuery and turns that query back into the renderer's
 * options. ParseViewQuery splits the text at each &, decodes name and value, and lets
 * ReadParameter check and store them; what spans several parameters is checked after the loop.
 * Coordinates are checked as text and never converted, so no digit is lost on the way to the
 * renderer. The first bad parameter ends the parse, and the query beside a problem may be half
 * filled. RendererArguments and RendererCommandLine rely on a query that parsed without a problem.
 */
#include "serve/view_query.h"

#include <charconv>

namespace quorrals {

namespace {

// What a message quotes of a value: printable ASCII, cut short, so that the answer stays one line.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string shown;
    // Works byte by byte, so a line break becomes one question mark and a two-byte UTF-8 letter
    // becomes two.
    for (char ch : text.substr(0, kShown)) shown += ch >= ' ' && ch <= '~' ? ch : '?';
    if (text.size() > kShown) shown += "...";
    return "'" + shown + "'";
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// Percent escapes decoded; false for a broken one.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A plus sign stays a plus and does not become a space, so an exponent such as 2.5E+3
        // arrives whole.
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow the percent sign: "%41" gives A, while "%4" ends too early
        // and is refused.
        if (i + 2 >= text.size()) return false;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool IsDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
    }
    return true;
}

// An optional minus (where allowed), digits, an optional point and digits, an optional exponent of
// at most six digits: "-0.75", "1e-100", "2.5E+3".
bool IsDecimal(std::string_view text, bool signAllowed) {
    if (signAllowed && !text.empty() && text.front() == '-') text.remove_prefix(1);
    const std::size_t e = text.find_first_of("eE");
    std::string_view mantissa = text.substr(0, e);
    if (e != std::string_view::npos) {
        std::string_view exponent = text.substr(e + 1);
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) exponent.remove_prefix(1);
        // The limit counts digits, not size, so leading zeros use it up: e0000001 has seven and is
        // refused.
        if (!IsDigits(exponent) || exponent.size() > 6) return false;
    }
    const std::size_t point = mantissa.find('.');
    if (point == std::string_view::npos) return IsDigits(mantissa);
    // Both sides of the point need a digit, so ".5" and "5." are refused. A second point fails as
    // well: "1.2.3" leaves "2.3", which is not all digits.
    return IsDigits(mantissa.substr(0, point)) && IsDigits(mantissa.substr(point + 1));
}

// Tells zero from the text alone, because a radius such as 1e-1000 would become 0 as a double. The
// exponent is left out of the search, so 0.0e5 still counts as zero.
bool HasNonZeroMantissa(std::string_view text) {
    for (char ch : text.substr(0, text.find_first_of("eE"))) {
        if (ch >= '1' && ch <= '9') return true;
    }
    return false;
}

bool ReadWhole(std::string_view text, std::uint64_t low, std::uint64_t high, std::uint64_t& value) {
    // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so from_chars below
    // cannot overflow and its result needs no check.
    if (!IsDigits(text) || text.size() > 19) return false;
    std::from_chars(text.data(), text.data() + text.size(), value);
    // value has been written even when it is out of range; callers use it only after true.
    return value >= low && value <= high;
}

bool ReadPair(std::string_view text, std::string& first, std::string& second, std::size_t maxDigits) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    // Both texts are stored before they are checked, so after a false return they may hold refused
    // input. A second comma ends up in the second text, where IsDecimal refuses it.
    first = text.substr(0, comma);
    second = text.substr(comma + 1);
    return first.size() <= maxDigits && second.size() <= maxDigits && IsDecimal(first, true) &&
           IsDecimal(second, true);
}

bool IsPageName(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    for (char ch : text) {
        const bool ok = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                        ch == '-' || ch == '_';
        if (!ok) return false;
    }
    return true;
}

// Reads one parameter into the query; the problem or empty.
std::string ReadParameter(std::string_view key, std::string_view value, const QueryLimits& limits, ViewQuery& q) {
    std::uint64_t number = 0;
    if (key == "c") {
        if (!ReadPair(value, q.centreRe, q.centreIm, limits.maxDigits)) {
            return "c: expected RE,IM as two decimal numbers of at most " + std::to_string(limits.maxDigits) +
                   " characters, got " + Quoted(value);
        }
    } else if (key == "r") {
        if (value.size() > limits.maxDigits || !IsDecimal(value, false) || !HasNonZeroMantissa(value)) {
            return "r: expected a decimal number above 0, got " + Quoted(value);
        }
        q.radius = value;
    } else if (key == "s") {
        const std::size_t x = value.find('x');
        std::uint64_t w = 0;
        std::uint64_t h = 0;
        if (x == std::string_view::npos || !ReadWhole(value.substr(0, x), 1, limits.maxSide, w) ||
            !ReadWhole(value.substr(x + 1), 1, limits.maxSide, h)) {
            return "s: expected WxH with each from 1 to " + std::to_string(limits.maxSide) + ", got " + Quoted(value);
        }
        q.width = static_cast<std::uint32_t>(w);
        q.height = static_cast<std::uint32_t>(h);
    } else if (key == "d") {
        if (!ReadWhole(value, 0, limits.maxDetail, number)) {
            return "d: expected a detail from 0 to " + std::to_string(limits.maxDetail) + ", got " + Quoted(value);
        }
        q.detail = static_cast<std::uint32_t>(number);
    } else if (key == "n") {
        if (!ReadWhole(value, 1, limits.maxSamples, number)) {
            return "n: expected samples from 1 to " + std::to_string(limits.maxSamples) + ", got " + Quoted(value);
        }
        q.samples = static_cast<std::uint32_t>(number);
    } else if (key == "j") {
        if (!ReadPair(value, q.constantRe, q.constantIm, limits.maxDigits)) {
            return "j: expected the Julia constant RE,IM as two decimal numbers, got " + Quoted(value);
        }
        q.julia = true;
    } else if (key == "x" || key == "y") {
        // Only the general bound can be checked here, since s may come later in the query;
        // ParseViewQuery compares the pixel with the picture's real size at the end.
        if (!ReadWhole(value, 0, limits.maxSide - 1, number)) {
            return std::string(key) + ": expected a pixel from 0 to " + std::to_string(limits.maxSide - 1) +
                   ", got " + Quoted(value);
        }
        (key == "x" ? q.pixelX : q.pixelY) = static_cast<std::uint32_t>(number);
    } else if (key == "p") {
        if (!IsPageName(value)) return "p: expected a page name of 1 to 64 letters, digits, - or _, got " + Quoted(value);
        q.page = value;
    } else if (key == "q") {
        if (!ReadWhole(value, 0, UINT64_MAX / 2, number)) return "q: expected a request number, got " + Quoted(value);
        q.sequence = number;
    } else {
        // Names that are empty or longer than one character end here too, which the caller relies
        // on when it marks a name as seen.
        return "unknown parameter " + Quoted(key);
    }
    return "";
}

}  // namespace

ParsedQuery ParseViewQuery(std::string_view query, const QueryLimits& limits) {
    ParsedQuery parsed;
    ViewQuery& q = parsed.query;
    // A name's position here is its index in seen. Every name that ReadParameter accepts must be
    // listed, or the marking below would use npos as an index.
    constexpr std::string_view kKeys = "crsdnjxypq";
    bool seen[kKeys.size()] = {};
    std::string key;
    std::string value;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty()) continue;
        const std::size_t eq = part.find('=');
        if (eq == std::string_view::npos) {
            parsed.problem = "expected NAME=VALUE, got " + Quoted(part);
            return parsed;
        }
        // Decoding comes after the split, so an escaped & or = is part of the value and separates
        // nothing. It comes before the check for repeats, so %63 counts as c.
        if (!Unescape(part.substr(0, eq), key) || !Unescape(part.substr(eq + 1), value)) {
            parsed.problem = "broken percent escape in " + Quoted(part);
            return parsed;
        }
        const std::size_t index = key.size() == 1 ? kKeys.find(key[0]) : std::string_view::npos;
        if (index != std::string_view::npos && seen[index]) {
            parsed.problem = key + ": given more than once";
            return parsed;
        }
        parsed.problem = ReadParameter(key, value, limits, q);
        if (!parsed.problem.empty()) return parsed;
        seen[index] = true;
    }
    const bool x = seen[kKeys.find('x')];
    const bool y = seen[kKeys.find('y')];
    // Waits until all parameters are read, as they may come in any order. Without s the default
    // 600x400 applies, where x=599 is the last column and x=600 lies outside.
    if (x != y) {
        parsed.problem = "x and y go together";
    } else if (x && (q.pixelX >= q.width || q.pixelY >= q.height)) {
        parsed.problem = "x, y: " + std::to_string(q.pixelX) + "," + std::to_string(q.pixelY) + " lies outside the " +
                         std::to_string(q.width) + "x" + std::to_string(q.height) + " picture";
    }
    q.hasPixel = x;
    return parsed;
}

// Each option and its value are separate entries. A default query gives --center -0.5,0 --radius 1
// --size 600x400 --detail 200; the Julia options and --samples are added only when they differ
// from that.
std::vector<std::string> RendererArguments(const ViewQuery& q) {
    std::vector<std::string> arguments = {"--center",  q.centreRe + "," + q.centreIm,
                                          "--radius",  q.radius,
                                          "--size",    std::to_string(q.width) + "x" + std::to_string(q.height),
                                          "--detail",  std::to_string(q.detail)};
    if (q.julia) {
        arguments.insert(arguments.end(), {"--julia", "--constant", q.constantRe + "," + q.constantIm});
    }
    if (q.samples != 1) arguments.insert(arguments.end(), {"--samples", std::to_string(q.samples)});
    return arguments;
}

// Joins with plain spaces and no quoting. That works for the parsed values, which contain no
// spaces or quotes; program and output go in exactly as given.
std::string RendererCommandLine(const ViewQuery& query, std::string_view program, std::string_view output) {
    std::string line(program);
    for (const std::string& argument : RendererArguments(query)) line += " " + argument;
    line += " -o ";
    line += output;
    return line;
}

}  // namespace quorrals
