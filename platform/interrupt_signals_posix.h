// The signals whose default action ends the renderer, which it catches to remove what it was
// writing before it ends as the signal would have ended it; and the two that it ignores, so that
// a closed pipe or a file-size limit comes back as the failed write's error instead.
#pragma once

#include <signal.h>

namespace quorrals {

inline constexpr int kInterruptSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1,
                                            SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU};
inline constexpr int kInterruptSignalCount = sizeof kInterruptSignals / sizeof kInterruptSignals[0];

inline void IgnoreWriteSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace quorrals
