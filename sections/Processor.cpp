// The processor block of "General".
#include "Processor.h"
#include "InfoLine.h"
#include "SectionWords.h"
#include "Sections.h"
#include "Vextal_Format.h"
#include "Vextal_Registry.h"
#include "Vextal_String.h"

#include <string.h>

static const char PROCESSOR_KEY[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

bool FormatProcessorSpeed(DWORD dwClockMHz, char* pszOut, int iMaxSz)
{
    // The speed has always been the clock in single precision, divided by 1000 in single
    // precision from 1000 MHz on, printed with two decimals: 2395 MHz is 2.39 GHz (2.40 in
    // double). Both roundings to a float's 24 bits are made here on integers, so the figure
    // is the same on every build and needs no floating-point printing.
    uint64_t ullClock = RoundToSignificantBits(dwClockMHz, 24);
    if (ullClock < 1000) {
        bool bFits = FormatBinaryFraction(pszOut, iMaxSz, false, ullClock, 0, 2);
        return AppendText(pszOut, iMaxSz, "MHz") && bFits;
    }
    // The quotient as a 24-bit mantissa over 2^iShift: the quotient is at least 1, so
    // iShift stays below 24, and the shifted clock below 2^34.
    int iShift = 0;
    while ((ullClock << iShift) < ((uint64_t)1000 << 23))
        iShift++;
    uint64_t ullScaled = ullClock << iShift;
    uint64_t ullMantissa = ullScaled / 1000;
    uint64_t ullRest = ullScaled % 1000;
    if (ullRest > 500 || (ullRest == 500 && (ullMantissa & 1)))
        ullMantissa++;
    bool bFits = FormatBinaryFraction(pszOut, iMaxSz, false, ullMantissa, iShift, 2);
    return AppendText(pszOut, iMaxSz, "GHz") && bFits;
}

DWORD TicksToMHz(uint64_t ullFirst, uint64_t ullSecond)
{
    return (DWORD)((ullSecond - ullFirst) / 1000000u);
}

bool IsCPUIDAvailable(CpuidReader pfnCpuid)
{
    CpuidRegisters regs;
    return pfnCpuid(0, &regs);
}

bool IsCPUIDAvailable()
{
    return IsCPUIDAvailable(GuardedCpuid);
}

void MakeCPUFeatureWords(CpuidReader pfnCpuid, char* pszWords, int iMaxSz)
{
    CopyText(pszWords, iMaxSz, "");
    if (!IsCPUIDAvailable(pfnCpuid))
        return;

    CpuidRegisters regs;
    pfnCpuid(1, &regs);
    uint32_t dwStandard = regs.dwEDX;
    uint32_t dwExtended = 0;
    // The highest extended leaf; 0x80000000 itself already counts as having extended leaves.
    pfnCpuid(0x80000000u, &regs);
    if (regs.dwEAX >= 0x80000000u) {
        pfnCpuid(0x80000001u, &regs);
        dwExtended = regs.dwEDX;
    }

    if (dwStandard & (1u << 23))
        AppendText(pszWords, iMaxSz, "MMX ");
    if (dwExtended & (1u << 31))
        AppendText(pszWords, iMaxSz, "3DNow! ");
    if (dwStandard & (1u << 25))
        AppendText(pszWords, iMaxSz, "SSE ");
    if (dwStandard & (1u << 26))
        AppendText(pszWords, iMaxSz, "SSE2 ");
}

void WriteCPUFeatures(BYTE toFile, HWND hList, CpuidReader pfnCpuid)
{
    char szWords[256];
    MakeCPUFeatureWords(pfnCpuid, szWords, sizeof(szWords) - 1);
    if (szWords[0] == '\0')
        return;
    char szLine[LONG_LINE_SIZE];
    FormatText(szLine, sizeof(szLine), "\t Features : %s", szWords);
    WriteInfoLine(hList, szLine, toFile);
}

void WriteCPUFeatures(BYTE toFile, HWND hList)
{
    WriteCPUFeatures(toFile, hList, GuardedCpuid);
}

void ReadTimeStampCounter(uint64_t* pullCount)
{
    *pullCount = ReadProcessorTimeStamp();
}

DWORD MeasureCPUSpeed()
{
    uint64_t ullFirst = 0;
    uint64_t ullSecond = 0;
    ReadTimeStampCounter(&ullFirst);
    Sleep(1000);
    ReadTimeStampCounter(&ullSecond);
    return TicksToMHz(ullFirst, ullSecond);
}

void WriteProcessorLines(BYTE toFile, HWND hList, const ProcessorFacts* pFacts,
                         CpuidReader pfnCpuid)
{
    char szLine[LONG_LINE_SIZE];
    WriteInfoLine(hList, "- Processor :", toFile);
    FormatText(szLine, sizeof(szLine), "\t Number of Processors : %d",
               (int)pFacts->dwNumberOfProcessors);
    WriteInfoLine(hList, szLine, toFile);
    FormatText(szLine, sizeof(szLine), "\t Processor Type : %s",
               TextOrNotAvailable(pFacts->pszVendor));
    WriteInfoLine(hList, szLine, toFile);
    FormatText(szLine, sizeof(szLine), "\t Processor Name : %s",
               TextOrNotAvailable(pFacts->pszName));
    WriteInfoLine(hList, szLine, toFile);
    WriteCPUFeatures(toFile, hList, pfnCpuid);
    FormatText(szLine, sizeof(szLine), "\t Identifier : %s",
               TextOrNotAvailable(pFacts->pszIdentifier));
    WriteInfoLine(hList, szLine, toFile);

    char szSpeed[64];
    FormatProcessorSpeed(pFacts->dwClockMHz, szSpeed, sizeof(szSpeed));
    FormatText(szLine, sizeof(szLine), "\t Speed : %s", szSpeed);
    WriteInfoLine(hList, szLine, toFile);

    // The trailing blank of this line is part of it.
    FormatText(szLine, sizeof(szLine), "\t Level : %d ", (int)pFacts->dwProcessorType);
    WriteInfoLine(hList, szLine, toFile);
    FormatText(szLine, sizeof(szLine), "\t Granularity : %dK",
               (int)(pFacts->dwAllocationGranularity >> 10));
    WriteInfoLine(hList, szLine, toFile);
    FormatText(szLine, sizeof(szLine), "\t Revision : %d", (int)pFacts->wProcessorRevision);
    WriteInfoLine(hList, szLine, toFile);
    // Only exactly 1 rates the processor as low-end.
    FormatText(szLine, sizeof(szLine), "\t High-End Processor : %s",
               TrueFalse(pFacts->iSlowMachine != 1));
    WriteInfoLine(hList, szLine, toFile);
}

BOOL WriteProcessorInfoWith(BYTE toFile, HWND hList, ClockMeasure pfnMeasure)
{
    SYSTEM_INFO info;
    memset(&info, 0, sizeof(info));
    GetSystemInfo(&info);

    ProcessorFacts facts;
    memset(&facts, 0, sizeof(facts));
    facts.dwNumberOfProcessors = info.dwNumberOfProcessors;
    facts.dwProcessorType = info.dwProcessorType;
    facts.dwAllocationGranularity = info.dwAllocationGranularity;
    facts.wProcessorRevision = info.wProcessorRevision;

    char szVendor[REGISTRY_TEXT_SIZE];
    char szName[REGISTRY_TEXT_SIZE];
    char szIdentifier[REGISTRY_TEXT_SIZE];
    facts.pszVendor =
        ReadMachineText(PROCESSOR_KEY, "VendorIdentifier", szVendor, sizeof(szVendor));
    facts.pszName =
        ReadMachineText(PROCESSOR_KEY, "ProcessorNameString", szName, sizeof(szName));
    if (facts.pszName != NULL)
        LTrim(szName);
    facts.pszIdentifier =
        ReadMachineText(PROCESSOR_KEY, "Identifier", szIdentifier, sizeof(szIdentifier));

    // A missing or unreadable registry clock is measured instead.
    if (!GetRegistryDWORD(HKEY_LOCAL_MACHINE, PROCESSOR_KEY, "~MHz", &facts.dwClockMHz))
        facts.dwClockMHz = pfnMeasure();
    facts.iSlowMachine = GetSystemMetrics(SM_SLOWMACHINE);

    WriteProcessorLines(toFile, hList, &facts, GuardedCpuid);
    return TRUE;
}

BOOL WriteProcessorInfo(BYTE toFile, HWND hList)
{
    return WriteProcessorInfoWith(toFile, hList, MeasureCPUSpeed);
}
