/*
 * Checks standard error for a terminal and keeps one atomic flag that lets the progress line be
 * ended once.
 */
#include "platform/terminal.h"

#include <atomic>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorrals {

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

namespace {

std::atomic<int> progressLineOpen{0};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers read the flag");

}  // namespace

void MarkProgressLineOpen(bool open) { progressLineOpen.store(open ? 1 : 0); }

void EndProgressLineIfOpen() {
    // Reading and clearing in one step lets just one of two overlapping calls write the break.
    if (progressLineOpen.exchange(0) == 0) return;
#ifdef _WIN32
    static_cast<void>(_write(2, "\n", 1));
#else
    // Unlike stdio, write may be called inside a signal handler.
    static_cast<void>(write(2, "\n", 1));
#endif
}

}  // namespace quorrals
