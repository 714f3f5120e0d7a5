// Vextal_Cpu: the processor's own instructions: CPUID under an exception guard, and the
// time-stamp counter.
#pragma once

#include <stdint.h>

struct CpuidRegisters {
    uint32_t dwEAX;
    uint32_t dwEBX;
    uint32_t dwECX;
    uint32_t dwEDX;
};

// Executes CPUID for dwLeaf (sub-leaf 0) inside a guard that survives any exception the
// instruction raises. True with the four registers when it completed; false, with all four
// zero, when the processor has no CPUID (its EFLAGS ID bit cannot be flipped: the instruction
// is then not run, and LastGuardedException is left as it was) or when the instruction
// faulted.
bool GuardedCpuid(uint32_t dwLeaf, CpuidRegisters* pRegs);

// Executes UD2, the instruction that is defined to raise an invalid-opcode exception, inside
// the same guard. True when the exception was caught and execution went on after the
// instruction. Exists so that the guard's recovery path can be proved on any processor.
bool GuardedInvalidInstruction();

// The exception code that the last guarded instruction raised, 0 for none. Guarded
// instructions take turns across threads, so this is the last one of any thread.
uint32_t LastGuardedException();

// The processor's 64-bit time-stamp count (RDTSC). Nothing guards it: every x86 processor
// that runs this program's minimum Windows has the counter.
uint64_t ReadProcessorTimeStamp();
