/*
 * Builds the text of a one-line progress display and decides when it needs writing again; nothing
 * is printed here, the caller gets strings to write. ProgressBar keeps the last percentage and
 * time text it handed out, Update compares the new ones with them, and Finish uses them to see
 * whether the line still has to be completed.
 */
#include "renderer/progress_bar.h"

#include <cstdio>

namespace quorrals {

namespace {

constexpr int kBarWidth = 40;

// Rounds down, so 100 appears only once done reaches total: 199 of 200 gives 99. An empty total
// counts as finished. The product is formed in 64 bits because done * 100 no longer fits 32 bits
// from 42949673 on.
int PercentOf(std::uint32_t done, std::uint32_t total) {
    if (total == 0 || done >= total) return 100;
    return static_cast<int>(std::uint64_t{done} * 100 / total);
}

constexpr std::size_t kTimeLeftWidth = 14;  // "  0:01:23 left"

}  // namespace

std::string ProgressBarLine(std::uint32_t done, std::uint32_t total) {
    const int percent = PercentOf(done, total);
    const int filled = percent * kBarWidth / 100;
    std::string line = "\r[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    line += "] ";
    std::string number = std::to_string(percent);
    // The percentage lies between 0 and 100, so it has at most three digits and this subtraction
    // cannot wrap.
    line.append(3 - number.size(), ' ');
    line += number + "%";
    return line;
}

std::string TimeLeftText(std::uint32_t done, std::uint32_t total, std::chrono::steady_clock::duration elapsed) {
    // Besides blanking the text, this keeps the division below from a zero and total - done from
    // wrapping.
    if (done == 0 || done >= total) return std::string(kTimeLeftWidth, ' ');
    return TimeLeftText(std::chrono::duration<double>(elapsed).count() * (total - done) / done);
}

std::string TimeLeftText(double seconds) {
    // Written as a negated comparison so that a NaN gives blanks as well as a negative number.
    if (!(seconds >= 0.0)) return std::string(kTimeLeftWidth, ' ');
    // Beyond 9999 hours the estimate means nothing; it is also what keeps the cast in range.
    const unsigned long left = seconds < 35999999.0 ? static_cast<unsigned long>(seconds + 0.5) : 35999999ul;
    char text[32];
    // 83.4 seconds round to 83, which gives 0 hours, 1 minute and 23 seconds.
    std::snprintf(text, sizeof text, "%3lu:%02lu:%02lu left", left / 3600, left / 60 % 60, left % 60);
    std::string padded(text);
    if (padded.size() < kTimeLeftWidth) padded.insert(0, kTimeLeftWidth - padded.size(), ' ');
    return padded;
}

ProgressBar::ProgressBar(std::uint32_t total, std::chrono::steady_clock::duration delay)
    : total(total), delay(delay) {}

std::string ProgressBar::Update(std::uint32_t done, std::chrono::steady_clock::duration elapsed) {
    const bool under = done == 0 || done >= total;
    return Update(done, elapsed,
                  under ? -1.0 : std::chrono::duration<double>(elapsed).count() * (total - done) / done);
}

std::string ProgressBar::Update(std::uint32_t done, std::chrono::steady_clock::duration elapsed, double secondsLeft) {
    // The delay holds back only the first bar; once one is shown, elapsed no longer matters.
    if (!shown && elapsed < delay) return "";
    const int percent = PercentOf(done, total);
    std::string timeLeft = TimeLeftText(done >= total ? -1.0 : secondsLeft);
    if (shown && percent == shownPercent && timeLeft == shownTimeLeft) return "";
    shown = true;
    shownPercent = percent;
    shownTimeLeft = timeLeft;
    return ProgressBarLine(done, total) + timeLeft;
}

std::string ProgressBar::Finish() {
    if (!shown) return "";
    // The full bar, and blanks over the time that was left.
    std::string text = shownPercent == 100 ? "" : ProgressBarLine(total, total) + TimeLeftText(total, total, {});
    return text + "\n";
}

}  // namespace quorrals
