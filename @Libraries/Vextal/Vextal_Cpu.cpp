// Vextal_Cpu: CPUID under an exception guard, and RDTSC.
//
// MinGW has no __try/__except, so the guard is a vectored exception handler, added just
// for the one instruction and removed after it. The asm block that runs the instruction
// first stores the addresses of two of its own labels, the start of the instruction and the
// point right after it, in GuardRegion. When the instruction faults, the handler sees the
// fault address inside that range on the guarding thread, moves the instruction pointer to
// the point after it, notes the exception code and lets the thread continue.
#include "Vextal_Cpu.h"

#include <windows.h>
#include <x86intrin.h>

struct GuardRegion {
    void* volatile pStart;
    void* volatile pResume;
    volatile DWORD dwThreadId;
    volatile DWORD dwException;
};

// One guarded instruction at a time: the program runs its sections on one thread, and the
// thread id keeps a fault on another thread from being taken for ours.
static GuardRegion Guard;

static LONG CALLBACK GuardHandler(EXCEPTION_POINTERS* pInfo)
{
    if (Guard.dwThreadId != GetCurrentThreadId())
        return EXCEPTION_CONTINUE_SEARCH;
    char* pAddress = (char*)pInfo->ExceptionRecord->ExceptionAddress;
    if (pAddress < (char*)Guard.pStart || pAddress >= (char*)Guard.pResume)
        return EXCEPTION_CONTINUE_SEARCH;
    Guard.dwException = pInfo->ExceptionRecord->ExceptionCode;
#if defined(__x86_64__)
    pInfo->ContextRecord->Rip = (DWORD64)(ULONG_PTR)Guard.pResume;
#else
    pInfo->ContextRecord->Eip = (DWORD)(ULONG_PTR)Guard.pResume;
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

static PVOID BeginGuard()
{
    Guard.pStart = NULL;
    Guard.pResume = NULL;
    Guard.dwException = 0;
    Guard.dwThreadId = GetCurrentThreadId();
    return AddVectoredExceptionHandler(1, GuardHandler);
}

static void EndGuard(PVOID pHandler)
{
    if (pHandler != NULL)
        RemoveVectoredExceptionHandler(pHandler);
    Guard.dwThreadId = 0;
    Guard.pStart = NULL;
    Guard.pResume = NULL;
}

// Stores the guarded range, labels 1 (the instruction) and 2 (right after it), in Guard.
// Operands %[start] and %[resume] are Guard's two fields. 64-bit code cannot store a label's
// address as an immediate, so it goes through a scratch register.
#if defined(__x86_64__)
#define GUARD_RANGE                          \
    "lea 1f(%%rip), %%rsi\n\t"               \
    "mov %%rsi, %[start]\n\t"                \
    "lea 2f(%%rip), %%rsi\n\t"               \
    "mov %%rsi, %[resume]\n\t"
#define GUARD_SCRATCH "rsi"
#else
#define GUARD_RANGE                          \
    "movl $1f, %[start]\n\t"                 \
    "movl $2f, %[resume]\n\t"
#define GUARD_SCRATCH "esi"
#endif

bool GuardedCpuid(uint32_t dwLeaf, CpuidRegisters* pRegs)
{
    uint32_t dwEAX = dwLeaf, dwEBX = 0, dwECX = 0, dwEDX = 0;
    PVOID pHandler = BeginGuard();
    if (pHandler == NULL) {
        pRegs->dwEAX = pRegs->dwEBX = pRegs->dwECX = pRegs->dwEDX = 0;
        return false;
    }
    __asm__ __volatile__(GUARD_RANGE
                         "1: cpuid\n"
                         "2:\n\t"
                         : "+a"(dwEAX), "+b"(dwEBX), "+c"(dwECX), "+d"(dwEDX),
                           [start] "=m"(Guard.pStart), [resume] "=m"(Guard.pResume)
                         :
                         : GUARD_SCRATCH, "memory");
    DWORD dwException = Guard.dwException;
    EndGuard(pHandler);
    if (dwException != 0) {
        pRegs->dwEAX = pRegs->dwEBX = pRegs->dwECX = pRegs->dwEDX = 0;
        return false;
    }
    pRegs->dwEAX = dwEAX;
    pRegs->dwEBX = dwEBX;
    pRegs->dwECX = dwECX;
    pRegs->dwEDX = dwEDX;
    return true;
}

bool GuardedInvalidInstruction()
{
    PVOID pHandler = BeginGuard();
    if (pHandler == NULL)
        return false;
    __asm__ __volatile__(GUARD_RANGE
                         "1: ud2\n"
                         "2:\n\t"
                         : [start] "=m"(Guard.pStart), [resume] "=m"(Guard.pResume)
                         :
                         : GUARD_SCRATCH, "memory");
    DWORD dwException = Guard.dwException;
    EndGuard(pHandler);
    return dwException != 0;
}

uint32_t LastGuardedException()
{
    return Guard.dwException;
}

uint64_t ReadProcessorTimeStamp()
{
    return __rdtsc();
}
