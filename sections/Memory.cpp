// Not written yet: the section adds no lines.
#include "Sections.h"

BOOL WriteMemoryInfo(BYTE toFile, HWND hList)
{
    (void)toFile;
    (void)hList;
    return TRUE;
}
