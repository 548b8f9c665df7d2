// Thread placement through the affinity masks of the system (the first 64 processors, the group
// the process starts in).
#include "engine/parallel/thread_placement.h"

#include <windows.h>

namespace quorrals {

ProcessorChoice ProcessorsForWorkers() {
    ProcessorChoice choice;
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return choice;
    for (int p = 0; p < static_cast<int>(8 * sizeof(DWORD_PTR)); ++p)
        if ((process >> p) & 1) choice.allowed.push_back(p);
    choice.creator = static_cast<int>(GetCurrentProcessorNumber());
    return choice;
}

void StartOnProcessor(int processor, const ProcessorChoice& choice) {
    if (processor < 0 || processor >= static_cast<int>(8 * sizeof(DWORD_PTR))) return;
    DWORD_PTR all = 0;
    for (int p : choice.allowed) all |= DWORD_PTR{1} << p;
    const HANDLE self = GetCurrentThread();
    if (SetThreadAffinityMask(self, DWORD_PTR{1} << processor) == 0) return;
    // A thread may be moved only at its next turn on a processor: give this one up.
    SwitchToThread();
    SetThreadAffinityMask(self, all);
}

}  // namespace quorrals
