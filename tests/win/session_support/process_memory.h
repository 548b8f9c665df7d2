// The process's memory, read in two ways for the sessions' leak checks. Under Wine the commit
// charge also holds what the host's graphics driver allocates for its own threads, which moves by
// several megabytes between equal states; the bytes in use in the Windows heaps hold what the
// programs themselves allocate and come back exactly.
#pragma once

#include <cstddef>
#include <new>

namespace quorrals {

// The commit charge of the process: Wine reports it as the page-file usage only, and leaves
// PROCESS_MEMORY_COUNTERS_EX::PrivateUsage at 0.
std::size_t CommittedMemory();

// The bytes of the allocated blocks in the process's heaps, all but the bookkeeping heap.
std::size_t HeapBytesInUse();

// A heap of its own for records a test keeps while the session runs, so that they do not count
// as the program's memory.
void* BookkeepingAllocate(std::size_t bytes);
void BookkeepingFree(void* block);

template <class T>
struct BookkeepingAllocator {
    using value_type = T;
    BookkeepingAllocator() = default;
    template <class U>
    BookkeepingAllocator(const BookkeepingAllocator<U>&) {}
    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(BookkeepingAllocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t) { BookkeepingFree(block); }
    template <class U>
    bool operator==(const BookkeepingAllocator<U>&) const {
        return true;
    }
};

}  // namespace quorrals
