/*
 * Turns progress counts into a text bar that is redrawn in place: Update stays silent until the
 * delay has passed and then answers when the percentage changes, and Finish ends the line.
 */
#include "tools/progress_bar.h"

namespace {

constexpr int kBarWidth = 40;

int PercentOf(std::uint32_t done, std::uint32_t total) {
    if (total == 0 || done >= total) return 100;
    // Rounds down, so 199 of 200 gives 99. The product is 64 bits wide because 32 would wrap once
    // done exceeds 42949672.
    return static_cast<int>(std::uint64_t{done} * 100 / total);
}

}  // namespace

std::string ProgressBarLine(std::uint32_t done, std::uint32_t total) {
    const int percent = PercentOf(done, total);
    const int filled = percent * kBarWidth / 100;
    std::string line = "\r[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    line += "] ";
    std::string number = std::to_string(percent);
    // The percentage is 0 to 100, so it has one to three digits and this subtraction cannot wrap.
    line.append(3 - number.size(), ' ');
    line += number + "%";
    return line;
}

ProgressBar::ProgressBar(std::uint32_t total, std::chrono::steady_clock::duration delay)
    : total(total), delay(delay) {}

std::string ProgressBar::Update(std::uint32_t done, std::chrono::steady_clock::duration elapsed) {
    if (!shown && elapsed < delay) return "";
    const int percent = PercentOf(done, total);
    if (shown && percent == shownPercent) return "";
    shown = true;
    shownPercent = percent;
    return ProgressBarLine(done, total);
}

std::string ProgressBar::Finish() {
    if (!shown) return "";
    std::string text = shownPercent == 100 ? "" : ProgressBarLine(total, total);
    return text + "\n";
}
