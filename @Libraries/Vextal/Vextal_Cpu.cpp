// Vextal_Cpu: CPUID under an exception guard, and RDTSC.
//
// MinGW has no __try/__except, so the guard is built by hand, just for the one instruction:
// - 32-bit: a handler frame pushed on the thread's exception chain (FS:[0]), the way every
//   32-bit Windows since NT 3.1 and 95 dispatches exceptions. A vectored handler would do the
//   same job, but AddVectoredExceptionHandler is Windows XP and later, and the 32-bit program
//   starts on Windows 2000.
// - 64-bit: a vectored exception handler (every 64-bit Windows has it; 64-bit code has no
//   frame chain to push on, its unwinding goes by tables).
// The asm block that runs the instruction first stores the addresses of two of its own
// labels, the start of the instruction and the point right after it, in Guard. When the
// instruction faults, the handler sees the fault address inside that range on the guarding
// thread, moves the instruction pointer to the point after it, notes the exception code and
// lets the thread continue.
#include "Vextal_Cpu.h"
#include "Vextal_Lock.h"

#include <windows.h>
#include <x86intrin.h>

struct GuardRegion {
    void* volatile pStart;
    void* volatile pResume;
    volatile DWORD dwThreadId;
    volatile DWORD dwException;
};

// One guarded instruction at a time, whichever thread runs it (GuardLock, held from
// BeginGuard to EndGuard); the thread id keeps a fault on another thread from being taken for
// ours.
static GuardRegion Guard;
static Lock GuardLock;

// The resume point, with the fault noted, when the fault is the guarded instruction's; null
// otherwise.
static void* TakeGuardedFault(const EXCEPTION_RECORD* pRecord)
{
    if (Guard.dwThreadId != GetCurrentThreadId())
        return NULL;
    char* pAddress = (char*)pRecord->ExceptionAddress;
    if (pAddress < (char*)Guard.pStart || pAddress >= (char*)Guard.pResume)
        return NULL;
    Guard.dwException = pRecord->ExceptionCode;
    return Guard.pResume;
}

#if defined(__x86_64__)

static LONG CALLBACK GuardHandler(EXCEPTION_POINTERS* pInfo)
{
    void* pResume = TakeGuardedFault(pInfo->ExceptionRecord);
    if (pResume == NULL)
        return EXCEPTION_CONTINUE_SEARCH;
    pInfo->ContextRecord->Rip = (DWORD64)(ULONG_PTR)pResume;
    return EXCEPTION_CONTINUE_EXECUTION;
}

struct GuardScope {
    PVOID pHandler;
};

static bool InstallGuard(GuardScope* pScope)
{
    pScope->pHandler = AddVectoredExceptionHandler(1, GuardHandler);
    return pScope->pHandler != NULL;
}

static void RemoveGuard(GuardScope* pScope)
{
    RemoveVectoredExceptionHandler(pScope->pHandler);
}

// The processor runs 64-bit code, so it has CPUID.
static bool HasCpuidFlag()
{
    return true;
}

#else

// The record that the system's dispatcher walks: it must lie on the thread's stack, so it
// lives in the caller's GuardScope, a local of the guarded routine.
struct FrameRegistration {
    FrameRegistration* pNext;
    void* pHandler;
};

// Exception flags of a call made while the stack unwinds: no exception of ours.
static const DWORD UNWIND_FLAGS = 0x02 | 0x04;  // EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND

static EXCEPTION_DISPOSITION __cdecl GuardFrameHandler(EXCEPTION_RECORD* pRecord, void*,
                                                       CONTEXT* pContext, void*)
{
    if (pRecord->ExceptionFlags & UNWIND_FLAGS)
        return ExceptionContinueSearch;
    void* pResume = TakeGuardedFault(pRecord);
    if (pResume == NULL)
        return ExceptionContinueSearch;
    pContext->Eip = (DWORD)(ULONG_PTR)pResume;
    return ExceptionContinueExecution;
}

struct GuardScope {
    FrameRegistration Frame;
};

static bool InstallGuard(GuardScope* pScope)
{
    pScope->Frame.pHandler = (void*)GuardFrameHandler;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(pScope->Frame.pNext));
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(&pScope->Frame) : "memory");
    return true;
}

static void RemoveGuard(GuardScope* pScope)
{
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(pScope->Frame.pNext) : "memory");
}

// A processor has CPUID exactly when a program can flip the ID bit (21) of EFLAGS: the
// earliest 486s cannot, and never reach the instruction.
static bool HasCpuidFlag()
{
    uint32_t dwFlipped, dwOriginal;
    __asm__ __volatile__("pushfl\n\t"
                         "pushfl\n\t"
                         "popl %0\n\t"
                         "movl %0, %1\n\t"
                         "xorl $0x200000, %0\n\t"
                         "pushl %0\n\t"
                         "popfl\n\t"
                         "pushfl\n\t"
                         "popl %0\n\t"
                         "popfl\n\t"
                         : "=&r"(dwFlipped), "=&r"(dwOriginal)
                         :
                         : "cc");
    return ((dwFlipped ^ dwOriginal) & 0x200000) != 0;
}

#endif

static bool BeginGuard(GuardScope* pScope)
{
    GuardLock.Enter();
    Guard.pStart = NULL;
    Guard.pResume = NULL;
    Guard.dwException = 0;
    Guard.dwThreadId = GetCurrentThreadId();
    if (InstallGuard(pScope))
        return true;
    Guard.dwThreadId = 0;
    GuardLock.Leave();
    return false;
}

static void EndGuard(GuardScope* pScope)
{
    RemoveGuard(pScope);
    Guard.dwThreadId = 0;
    Guard.pStart = NULL;
    Guard.pResume = NULL;
    GuardLock.Leave();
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
    GuardScope scope;
    if (!HasCpuidFlag() || !BeginGuard(&scope)) {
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
    EndGuard(&scope);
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
    GuardScope scope;
    if (!BeginGuard(&scope))
        return false;
    __asm__ __volatile__(GUARD_RANGE
                         "1: ud2\n"
                         "2:\n\t"
                         : [start] "=m"(Guard.pStart), [resume] "=m"(Guard.pResume)
                         :
                         : GUARD_SCRATCH, "memory");
    DWORD dwException = Guard.dwException;
    EndGuard(&scope);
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
