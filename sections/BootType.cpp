// Boot type: how the system was started, from SM_CLEANBOOT.
#include "BootType.h"
#include "InfoLine.h"
#include "Sections.h"

BOOL WriteBootTypeInfoWith(BYTE toFile, HWND hList, SystemMetricReader pfnMetric)
{
    int iCleanBoot = pfnMetric(SM_CLEANBOOT);
    WriteInfoLine(hList, "- Boot Type : ", toFile);
    switch (iCleanBoot) {
    case 0:
        WriteInfoLine(hList, "\t Normal", toFile);
        break;
    case 1:
        WriteInfoLine(hList, "\t Fail-Safe", toFile);
        break;
    case 2:
        WriteInfoLine(hList, "\t Fail-Safe With Network", toFile);
        break;
    default:
        // A value Windows does not define: the header stands alone.
        break;
    }
    return TRUE;
}

BOOL WriteBootTypeInfo(BYTE toFile, HWND hList)
{
    return WriteBootTypeInfoWith(toFile, hList, GetSystemMetrics);
}
