// The system's slim lock and condition variable behind PoolMutex and PoolCondition.
#include "engine/parallel/pool_sync.h"

#include <windows.h>

#include <new>

namespace quorrals {

namespace {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && alignof(SRWLOCK) <= alignof(void*));
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*) && alignof(CONDITION_VARIABLE) <= alignof(void*));

SRWLOCK* LockIn(unsigned char* storage) { return std::launder(reinterpret_cast<SRWLOCK*>(storage)); }
CONDITION_VARIABLE* ConditionIn(unsigned char* storage) {
    return std::launder(reinterpret_cast<CONDITION_VARIABLE*>(storage));
}

}  // namespace

PoolMutex::PoolMutex() { new (storage) SRWLOCK(SRWLOCK_INIT); }

void PoolMutex::lock() { AcquireSRWLockExclusive(LockIn(storage)); }

void PoolMutex::unlock() { ReleaseSRWLockExclusive(LockIn(storage)); }

PoolCondition::PoolCondition() { new (storage) CONDITION_VARIABLE(CONDITION_VARIABLE_INIT); }

void PoolCondition::notify_one() { WakeConditionVariable(ConditionIn(storage)); }

void PoolCondition::notify_all() { WakeAllConditionVariable(ConditionIn(storage)); }

void PoolCondition::Sleep(PoolMutex& mutex, unsigned long milliseconds) {
    // A timeout or a spurious wake-up returns as a wake-up does: the caller tests its condition.
    SleepConditionVariableSRW(ConditionIn(storage), LockIn(mutex.storage), milliseconds, 0);
}

}  // namespace quorrals
