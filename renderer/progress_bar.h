// The progress bar of a long render, drawn on one terminal line that is rewritten in place. A
// render that ends within the delay never shows one.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quorrals {

// "\r[#########...............]  37%": the whole line, to overwrite the one before.
std::string ProgressBarLine(std::uint32_t done, std::uint32_t total);

// "  0:01:23 left": the time the rest will take at the pace so far, as hours, minutes and seconds;
// blanks of the same width while nothing is done yet or all is.
std::string TimeLeftText(std::uint32_t done, std::uint32_t total, std::chrono::steady_clock::duration elapsed);

// The same for an estimate of the seconds left made elsewhere; blanks for a negative one.
std::string TimeLeftText(double secondsLeft);

class ProgressBar {
public:
    ProgressBar(std::uint32_t total, std::chrono::steady_clock::duration delay);

    // The text to write now, after `elapsed` since the render began: empty before the delay has
    // passed and while neither the shown percentage nor the whole seconds left have changed.
    std::string Update(std::uint32_t done, std::chrono::steady_clock::duration elapsed);
    // The same with the time left estimated by the caller (negative: not known yet).
    std::string Update(std::uint32_t done, std::chrono::steady_clock::duration elapsed, double secondsLeft);
    // The full bar and the end of its line when a bar was shown, else nothing.
    std::string Finish();

private:
    std::uint32_t total;
    std::chrono::steady_clock::duration delay;
    bool shown = false;
    int shownPercent = -1;
    std::string shownTimeLeft;
};

}  // namespace quorrals
