// Mouse: presence, buttons, swapped buttons, wheel, and the double-click and drag squares.
#include "Mouse.h"
#include "InfoLine.h"
#include "SectionWords.h"
#include "Sections.h"
#include "Vextal_Format.h"

// Any non-zero metric means yes.
static const char* YesNoMetric(SystemMetricReader pfnMetric, int iIndex)
{
    return TrueFalse(pfnMetric(iIndex) != 0);
}

BOOL WriteMouseInfoWith(BYTE toFile, HWND hList, SystemMetricReader pfnMetric)
{
    // Lines are formatted with a limit of 255 characters, terminator included, one short of
    // the buffer, as the display section does.
    char szLine[SHORT_LINE_SIZE];
    // The small differences between these texts are the report's own: no blank before the
    // button count's colon, two blanks after the wheel's, trailing blanks after numbers only.
    WriteInfoLine(hList, "- Mouse Information : ", toFile);
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Mouse Present : %s", YesNoMetric(pfnMetric, SM_MOUSEPRESENT));
    WriteInfoLine(hList, szLine, toFile);
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Number Of Mouse Buttons: %d ", pfnMetric(SM_CMOUSEBUTTONS));
    WriteInfoLine(hList, szLine, toFile);
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Mouse Buttons Swapped : %s",
               YesNoMetric(pfnMetric, SM_SWAPBUTTON));
    WriteInfoLine(hList, szLine, toFile);
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Mouse Wheel Present :  %s",
               YesNoMetric(pfnMetric, SM_MOUSEWHEELPRESENT));
    WriteInfoLine(hList, szLine, toFile);
    WriteInfoLine(hList, "", toFile);

    WriteInfoLine(hList, "- Mouse Metrics : ", toFile);
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Double Click Square : %d X %d ", pfnMetric(SM_CXDOUBLECLK),
               pfnMetric(SM_CYDOUBLECLK));
    WriteInfoLine(hList, szLine, toFile);
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Begin Drag Square : %d X %d ", pfnMetric(SM_CXDRAG),
               pfnMetric(SM_CYDRAG));
    WriteInfoLine(hList, szLine, toFile);
    return TRUE;
}

BOOL WriteMouseInfo(BYTE toFile, HWND hList)
{
    return WriteMouseInfoWith(toFile, hList, GetSystemMetrics);
}
