// The mutex and the condition variable that a RowPool's threads wait on: the standard ones, except
// on Windows. There the standard library's condition variables are built on the system's
// semaphores, which under Wine are objects of the server, every wake-up a round trip to it. The
// system's own slim locks and condition variables wait on an address instead (a futex under Wine),
// several times faster (docs/design/threads.md).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorrals {

#if defined(_WIN32)

// A slim lock of the system's; lockable as std::mutex is.
class PoolMutex {
public:
    PoolMutex();
    PoolMutex(const PoolMutex&) = delete;
    PoolMutex& operator=(const PoolMutex&) = delete;
    void lock();
    void unlock();

private:
    friend class PoolCondition;
    // The system's lock lives here; it is one pointer wide.
    alignas(void*) unsigned char storage[sizeof(void*)];
};

// A condition variable of the system's, waited on with a PoolMutex held, as std::condition_variable
// is with std::mutex.
class PoolCondition {
public:
    PoolCondition();
    PoolCondition(const PoolCondition&) = delete;
    PoolCondition& operator=(const PoolCondition&) = delete;

    template <class Predicate>
    void wait(std::unique_lock<PoolMutex>& lock, Predicate ready) {
        while (!ready()) Sleep(*lock.mutex(), kForever);
    }

    // Waits until ready() holds or the time is up; returns ready().
    template <class Predicate>
    bool wait_for(std::unique_lock<PoolMutex>& lock, std::chrono::milliseconds timeout, Predicate ready) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!ready()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return ready();
            Sleep(*lock.mutex(), static_cast<unsigned long>(left.count()));
        }
        return true;
    }

    void notify_one();
    void notify_all();

private:
    static constexpr unsigned long kForever = 0xFFFFFFFFul;
    // Releases the mutex while it sleeps, for at most this many milliseconds or until woken.
    void Sleep(PoolMutex& mutex, unsigned long milliseconds);
    alignas(void*) unsigned char storage[sizeof(void*)];
};

#else

using PoolMutex = std::mutex;
using PoolCondition = std::condition_variable;

#endif

}  // namespace quorrals
