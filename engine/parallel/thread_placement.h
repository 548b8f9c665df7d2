// Where a pool's workers start: each on a processor of its own, away from the thread that made the
// pool, after which the system may move it as it likes. Left to itself, the system often woke two
// new workers on one processor for their first job, and the one kept waiting there began late by a
// good share of a whole picture's time (docs/design/threads.md).
#pragma once

#include <cstddef>
#include <vector>

namespace quorrals {

// The processors this process may run on, and the one the calling thread runs on now (-1 when
// the system does not say).
struct ProcessorChoice {
    std::vector<int> allowed;
    int creator = -1;
};

// The processor for worker `index`: the processors in turn, the creator's last, so that workers
// take every other processor before one shares the creator's. -1 when none is known.
inline int ProcessorForWorker(const ProcessorChoice& choice, unsigned index) {
    std::vector<int> order;
    for (int p : choice.allowed)
        if (p != choice.creator) order.push_back(p);
    if (order.size() < choice.allowed.size()) order.push_back(choice.creator);
    return order.empty() ? -1 : order[index % order.size()];
}

// Asked of the system on the thread that makes the workers.
ProcessorChoice ProcessorsForWorkers();

// Moves the calling thread onto that processor, then lets it run on any allowed one again. Does
// nothing for -1 or where the system cannot say where a thread runs.
void StartOnProcessor(int processor, const ProcessorChoice& choice);

}  // namespace quorrals
