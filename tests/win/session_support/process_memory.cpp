/*
 * Measures the process's memory as the commit charge or as the busy blocks of its heaps, and
 * serves blocks from a private heap, which the second measure recognises by its handle and leaves
 * out.
 */
#include "process_memory.h"

#include <windows.h>
#include <psapi.h>

#include <vector>

namespace quorrals {

std::size_t CommittedMemory() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

namespace {

// HeapCreate runs at the first call; a failure is kept as null, which makes each allocation throw.
HANDLE BookkeepingHeap() {
    static const HANDLE heap = HeapCreate(0, 0, 0);
    return heap;
}

std::size_t BusyBytes(HANDLE heap) {
    std::size_t bytes = 0;
    if (!HeapLock(heap)) return 0;
    PROCESS_HEAP_ENTRY entry = {};
    // The zeroed entry starts the walk at the heap's beginning; free and uncommitted ranges are
    // visited too, so the busy flag decides what counts.
    while (HeapWalk(heap, &entry)) {
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) bytes += entry.cbData;
    }
    HeapUnlock(heap);
    return bytes;
}

}  // namespace

std::size_t HeapBytesInUse() {
    // Room for more heaps than a process holds; a second call covers a list that grew meanwhile.
    std::vector<HANDLE> heaps(64);
    DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count + 16);
        count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    }
    heaps.resize(count < heaps.size() ? count : heaps.size());
    std::size_t bytes = 0;
    for (HANDLE heap : heaps) {
        if (heap != BookkeepingHeap()) bytes += BusyBytes(heap);
    }
    return bytes;
}

void* BookkeepingAllocate(std::size_t bytes) {
    void* block = BookkeepingHeap() != nullptr ? HeapAlloc(BookkeepingHeap(), 0, bytes) : nullptr;
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void BookkeepingFree(void* block) {
    if (block != nullptr) HeapFree(BookkeepingHeap(), 0, block);
}

}  // namespace quorrals
