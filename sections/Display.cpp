// Not written yet: the section adds no lines.
#include "Sections.h"

BOOL WriteDisplayInfo(BYTE toFile, HWND hList)
{
    (void)toFile;
    (void)hList;
    return TRUE;
}
