/*
 * Scans shader source for the first use of a macro whose expansion would never end. LogicalLines
 * strips comments and joins continued lines, then FindRecursiveMacro walks the result in order,
 * keeping a table of the definitions in force at each point. Names used in ordinary lines and in
 * #if or #elif conditions are checked against that table by ReachesItself. A recursive definition
 * that is never used is not reported. Conditions are not evaluated, so definitions and uses in
 * every branch count.
 */
#include "viewer/render/macro_recursion.h"

#include <map>
#include <set>
#include <vector>

namespace quorrals {

namespace {

bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// One logical line: continuations joined, comments removed, with the number of its first line.
struct SourceLine {
    std::string text;
    int number;
};

std::vector<SourceLine> LogicalLines(std::string_view text) {
    std::vector<SourceLine> lines;
    SourceLine current{"", 1};
    int number = 1;
    bool inBlockComment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\n') {
            ++number;
            // A block comment that spans lines does not end the logical line, so text after it
            // still belongs to the line, and line number, where the comment began.
            if (inBlockComment) continue;
            lines.push_back(current);
            current = {"", number};
        } else if (inBlockComment) {
            if (c == '*' && next == '/') {
                inBlockComment = false;
                ++i;
            }
        } else if (c == '\\' && (next == '\n' || (next == '\r' && i + 2 < text.size() && text[i + 2] == '\n'))) {
            // Skips the line break, with or without a carriage return, and adds nothing in its
            // place, so a name split by a continuation is joined again.
            i += next == '\r' ? 2 : 1;
            ++number;
        } else if (c == '/' && next == '/') {
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        } else if (c == '/' && next == '*') {
            inBlockComment = true;
            current.text += ' ';
            ++i;
        } else if (c == '"') {
            // A quoted name (#include "file") holds no macro.
            while (i + 1 < text.size() && text[i + 1] != '"' && text[i + 1] != '\n') ++i;
            if (i + 1 < text.size() && text[i + 1] == '"') ++i;
            current.text += ' ';
        } else {
            current.text += c;
        }
    }
    // The last line may have no newline, so it is added here; empty text therefore yields one
    // empty line.
    lines.push_back(current);
    return lines;
}

// The identifiers of a line in order; numbers such as 1e5 or 0x1F are skipped whole.
std::vector<std::string> Identifiers(std::string_view text) {
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsIdentifierStart(text[i])) {
            std::size_t start = i;
            while (i < text.size() && IsIdentifierChar(text[i])) ++i;
            names.emplace_back(text.substr(start, i - start));
        } else if (text[i] >= '0' && text[i] <= '9') {
            while (i < text.size() && (IsIdentifierChar(text[i]) || text[i] == '.')) ++i;
        } else {
            ++i;
        }
    }
    return names;
}

// Each defined macro and the names its replacement text mentions (parameters left out).
using MacroTable = std::map<std::string, std::set<std::string>>;

void Define(MacroTable& macros, std::string_view rest) {
    std::size_t i = rest.find_first_not_of(" \t\r");
    if (i == std::string_view::npos || !IsIdentifierStart(rest[i])) return;
    std::size_t start = i;
    while (i < rest.size() && IsIdentifierChar(rest[i])) ++i;
    std::string name(rest.substr(start, i - start));
    std::set<std::string> parameters;
    // A parameter list counts only when the parenthesis touches the name: "F(x) x" has the
    // parameter x, while "F (x)" has the replacement text "(x)". A list without its closing
    // parenthesis records nothing.
    if (i < rest.size() && rest[i] == '(') {
        std::size_t close = rest.find(')', i);
        if (close == std::string_view::npos) return;
        for (std::string& parameter : Identifiers(rest.substr(i + 1, close - i - 1))) parameters.insert(parameter);
        i = close + 1;
    }
    std::set<std::string> mentions;
    for (std::string& mention : Identifiers(rest.substr(i))) {
        if (!parameters.count(mention)) mentions.insert(std::move(mention));
    }
    // A second definition replaces the first, so later uses are judged by the newest text.
    macros[name] = std::move(mentions);
}

// Whether expanding this macro with the current definitions ever reaches a macro that is
// already being expanded. Depth first without recursion, so that a long chain of definitions
// cannot exhaust the stack; macros found to end are remembered in finite.
bool ReachesItself(const MacroTable& macros, const std::string& name, std::set<std::string>& finite) {
    using Mentions = std::set<std::string>;
    // One macro being expanded, with the mentions still to visit. The pointer and iterators stay
    // valid because the table is not changed during the search.
    struct Step {
        const std::string* name;
        Mentions::const_iterator next;
        Mentions::const_iterator end;
    };
    std::set<std::string> expanding;
    std::vector<Step> path;
    auto enter = [&](const std::string& macro) {
        const Mentions& mentions = macros.find(macro)->second;
        expanding.insert(macro);
        path.push_back({&macro, mentions.begin(), mentions.end()});
    };
    if (finite.count(name)) return false;
    enter(name);
    while (!path.empty()) {
        Step& step = path.back();
        if (step.next == step.end) {
            expanding.erase(*step.name);
            // All its mentions were followed without meeting a macro in progress, so it ends. A
            // macro reached by two routes is then walked only once.
            finite.insert(*step.name);
            path.pop_back();
            continue;
        }
        // Advances before enter is called, because enter may reallocate path and leave step
        // dangling; the walk later resumes at the following mention.
        const std::string& mention = *step.next++;
        if (!macros.count(mention) || finite.count(mention)) continue;
        // With A defined as B and B as A, the walk enters A, then B, then meets A in expanding and
        // returns true.
        if (expanding.count(mention)) return true;
        enter(macros.find(mention)->first);
    }
    return false;
}

std::optional<RecursiveMacro> FirstRecursiveUse(const MacroTable& macros, const std::vector<std::string>& names,
                                                int line, std::set<std::string>& finite) {
    for (const std::string& name : names) {
        // Reports the name used on this line, which may merely lead to the loop: if X mentions A
        // and A mentions itself, a use of X is reported as X.
        if (macros.count(name) && ReachesItself(macros, name, finite)) return RecursiveMacro{name, line};
    }
    return std::nullopt;
}

}  // namespace

std::optional<RecursiveMacro> FindRecursiveMacro(std::string_view text) {
    MacroTable macros;
    std::set<std::string> finite;  // valid until the next #define or #undef
    for (const SourceLine& line : LogicalLines(text)) {
        std::string_view content = line.text;
        std::size_t first = content.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) continue;
        if (content[first] != '#') {
            if (auto found = FirstRecursiveUse(macros, Identifiers(content), line.number, finite)) return found;
            continue;
        }
        std::vector<std::string> words = Identifiers(content.substr(first + 1));
        if (words.empty()) continue;
        const std::string& directive = words[0];
        // The identifiers carry no positions, so the directive is located again to find where its
        // operands start.
        std::size_t rest = content.find(directive, first) + directive.size();
        if (directive == "define") {
            Define(macros, content.substr(rest));
            // A new definition can close a loop: A defined as B ends while B is undefined, but no
            // longer once B is defined as A.
            finite.clear();
        } else if (directive == "undef") {
            if (words.size() > 1) macros.erase(words[1]);
            finite.clear();
        } else if (directive == "if" || directive == "elif") {
            // The operand of "defined" is a name, not a use.
            std::vector<std::string> used;
            for (std::size_t i = 1; i < words.size(); ++i) {
                if (words[i] == "defined") {
                    // Skips the operand too: "defined(A) && B" leaves only B to be checked.
                    ++i;
                    continue;
                }
                used.push_back(words[i]);
            }
            if (auto found = FirstRecursiveUse(macros, used, line.number, finite)) return found;
        }
    }
    return std::nullopt;
}

std::string RecursiveMacroMessage(std::string_view file, const RecursiveMacro& macro) {
    // Gives, for example, "a.ps(12): the macro A expands into itself without end".
    return std::string(file) + "(" + std::to_string(macro.line) + "): the macro " + macro.name +
           " expands into itself without end";
}

}  // namespace quorrals
