// quorrals-serve's reading of a request's query. Input: the text after the '?'. The result must be
// a one-line problem of printable characters, or a query inside the limits whose renderer
// arguments hold only option names and the characters of numbers, and which reads back the same
// from those arguments. An exception escaping is a crash here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "serve/view_query.h"

namespace quorrals {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "ParseViewQuery: %s: %s\n", what, detail.c_str());
    std::abort();
}

bool IsNumberText(std::string_view text) { return text.find_first_not_of("0123456789.,eE+-x") == std::string_view::npos; }

// The query the arguments describe, in the query's own names.
std::string QueryOfArguments(const ViewQuery& q) {
    std::string text = "c=" + q.centreRe + "," + q.centreIm + "&r=" + q.radius + "&s=" + std::to_string(q.width) + "x" +
                       std::to_string(q.height) + "&d=" + std::to_string(q.detail) + "&n=" + std::to_string(q.samples);
    if (q.julia) text += "&j=" + q.constantRe + "," + q.constantIm;
    return text;
}

void Check(std::string_view input, const QueryLimits& limits) {
    const ParsedQuery parsed = ParseViewQuery(input, limits);
    if (!parsed.problem.empty()) {
        for (char ch : parsed.problem) {
            if (ch < ' ' || ch > '~') Fail("problem not one printable line", parsed.problem);
        }
        return;
    }
    const ViewQuery& q = parsed.query;
    if (q.width < 1 || q.width > limits.maxSide || q.height < 1 || q.height > limits.maxSide) Fail("size", "");
    if (q.samples < 1 || q.samples > limits.maxSamples || q.detail > limits.maxDetail) Fail("samples or detail", "");
    if (q.hasPixel && (q.pixelX >= q.width || q.pixelY >= q.height)) Fail("pixel outside", "");
    const std::vector<std::string> arguments = RendererArguments(q);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool option = argument.rfind("--", 0) == 0 && argument.size() > 2 && argument[2] >= 'a';
        if (!option && !IsNumberText(argument)) Fail("argument beyond numbers", argument);
    }
    const ParsedQuery again = ParseViewQuery(QueryOfArguments(q), limits);
    if (!again.problem.empty()) Fail("arguments do not read back", again.problem);
    if (RendererArguments(again.query) != arguments) Fail("arguments read back otherwise", QueryOfArguments(q));
}

}  // namespace

}  // namespace quorrals

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrals;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Check(input, kViewLimits);
    Check(input, kPosterLimits);
    return 0;
}
