// Vextal_Lock: a lock for state that several threads share, and its scope.
#pragma once

#include <windows.h>

// A critical section made when the object is: a Lock at file scope is ready before WinMain,
// so no thread can meet it half made. It is never deleted: a thread that the process's end
// cuts off may still hold it.
class Lock {
public:
    Lock() { InitializeCriticalSection(&m_cs); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void Enter() { EnterCriticalSection(&m_cs); }
    void Leave() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

// Holds a lock from its making to the end of its scope.
class LockScope {
public:
    explicit LockScope(Lock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~LockScope() { m_lock.Leave(); }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

private:
    Lock& m_lock;
};
