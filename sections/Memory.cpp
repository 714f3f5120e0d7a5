// The memory block of "General".
#include "Memory.h"
#include "InfoLine.h"
#include "Sections.h"
#include "Vextal_ByteSize.h"
#include "Vextal_Format.h"

#include <string.h>

void WriteMemoryLines(BYTE toFile, HWND hList, ULONGLONG ullTotalPhys, ULONGLONG ullAvailPhys)
{
    char szSize[64];
    char szLine[SHORT_LINE_SIZE];
    WriteInfoLine(hList, "- Memory Information :", toFile);
    // These three labels have no blank before the colon; the total alone keeps two decimals
    // when it is a plain byte count.
    FormatByteSize((int64_t)ullTotalPhys, 2, szSize, sizeof(szSize));
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Total Physical Memory: %s", szSize);
    WriteInfoLine(hList, szLine, toFile);
    // A system that says more is free than there is in all is inconsistent (a 32-bit process
    // under an emulator is given a total cut to 32 bits); used memory is then none, never
    // a negative count.
    ULONGLONG ullUsed = ullAvailPhys < ullTotalPhys ? ullTotalPhys - ullAvailPhys : 0;
    FormatByteSizeDefault((int64_t)ullUsed, szSize, sizeof(szSize));
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Used Memory: %s", szSize);
    WriteInfoLine(hList, szLine, toFile);
    FormatByteSizeDefault((int64_t)ullAvailPhys, szSize, sizeof(szSize));
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Free Memory: %s", szSize);
    WriteInfoLine(hList, szLine, toFile);
}

BOOL WriteMemoryInfo(BYTE toFile, HWND hList)
{
    // Zeroed, and the result not looked at: whatever a failed query leaves unfilled is 0.
    MEMORYSTATUSEX status;
    memset(&status, 0, sizeof(status));
    status.dwLength = sizeof(status);
    GlobalMemoryStatusEx(&status);
    WriteMemoryLines(toFile, hList, status.ullTotalPhys, status.ullAvailPhys);
    return TRUE;
}
