// The processor block of "General": facts from the system's hardware description, texts from
// the first processor's registry key, the CPUID extensions and the clock speed. The code that
// turns facts into lines takes them as values, so that processors no test machine has can be
// tried.
#pragma once

#include "Vextal_Cpu.h"

#include <windows.h>

// winnt.h has a ReadTimeStampCounter() macro of its own; this section's routine takes the slot
// to fill.
#undef ReadTimeStampCounter

// A function of GuardedCpuid's form: false when the instruction could not run.
typedef bool (*CpuidReader)(uint32_t dwLeaf, CpuidRegisters* pRegs);

struct ProcessorFacts {
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;  // printed as the "Level": the type code (586, 8664), by design
    DWORD dwAllocationGranularity;
    WORD wProcessorRevision;
    const char* pszVendor;      // null when it cannot be read
    const char* pszName;        // leading white space already cut; null when it cannot be read
    const char* pszIdentifier;  // null when it cannot be read
    DWORD dwClockMHz;
    int iSlowMachine;  // the SM_SLOWMACHINE metric
};

// The clock as "%.2f" and its unit, "999.00MHz", "1.00GHz". The GHz figure is held in single
// precision on purpose: 2395 MHz gives "2.39GHz", as it always has.
bool FormatProcessorSpeed(DWORD dwClockMHz, char* pszOut, int iMaxSz);

// MHz from two time-stamp readings taken one second apart: the whole 64-bit tick difference
// divided by 1,000,000, so clocks above 4.29 GHz come out right.
DWORD TicksToMHz(uint64_t ullFirst, uint64_t ullSecond);

// True when the processor executes CPUID: leaf 0 runs through pfnCpuid without a fault.
bool IsCPUIDAvailable(CpuidReader pfnCpuid);
bool IsCPUIDAvailable();

// The extension words "MMX ", "3DNow! ", "SSE ", "SSE2 " that CPUID reports, in that order,
// each with its blank. Empty when CPUID is not available or sets none of the four flags.
void MakeCPUFeatureWords(CpuidReader pfnCpuid, char* pszWords, int iMaxSz);

// Writes "\t Features : %s" with the words, or nothing when there are none.
void WriteCPUFeatures(BYTE toFile, HWND hList, CpuidReader pfnCpuid);
void WriteCPUFeatures(BYTE toFile, HWND hList);

// Stores the processor's current time-stamp count in *pullCount.
void ReadTimeStampCounter(uint64_t* pullCount);

// Counts time-stamp ticks over one second of Sleep: about one second of waiting.
DWORD MeasureCPUSpeed();

// The whole block from the given facts, the features line from pfnCpuid.
void WriteProcessorLines(BYTE toFile, HWND hList, const ProcessorFacts* pFacts,
                         CpuidReader pfnCpuid);

// The block of the running machine, with the clock measured by pfnMeasure only when the
// registry has none; WriteProcessorInfo hands in MeasureCPUSpeed.
typedef DWORD (*ClockMeasure)();
BOOL WriteProcessorInfoWith(BYTE toFile, HWND hList, ClockMeasure pfnMeasure);
