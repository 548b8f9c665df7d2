// Thread placement through the scheduler's affinity calls, where the system has them.
#include "engine/parallel/thread_placement.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace quorrals {

ProcessorChoice ProcessorsForWorkers() {
    ProcessorChoice choice;
#if defined(__linux__)
    cpu_set_t set;
    // On failure allowed stays empty and creator -1, so ProcessorForWorker gives -1 and
    // StartOnProcessor leaves the thread alone.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return choice;
    for (int p = 0; p < CPU_SETSIZE; ++p)
        if (CPU_ISSET(p, &set)) choice.allowed.push_back(p);
    choice.creator = sched_getcpu();
#endif
    return choice;
}

void StartOnProcessor(int processor, const ProcessorChoice& choice) {
#if defined(__linux__)
    if (processor < 0 || processor >= CPU_SETSIZE) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return;
    cpu_set_t all;
    CPU_ZERO(&all);
    for (int p : choice.allowed) CPU_SET(p, &all);
    // The call above returns with the thread already on its processor; widening the mask again
    // keeps the start there without pinning the thread for the rest of its life.
    sched_setaffinity(0, sizeof all, &all);
#else
    (void)processor;
    (void)choice;
#endif
}

}  // namespace quorrals
