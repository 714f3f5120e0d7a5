// Not written yet: the section adds no lines.
#include "Sections.h"

BOOL WriteBIOSInfo(BYTE toFile, HWND hList)
{
    (void)toFile;
    (void)hList;
    return TRUE;
}
