// Display: screen size, the area a full-screen window can use, the minimum window size and
// the icon spacing grid.
#include "Display.h"
#include "InfoLine.h"
#include "Sections.h"
#include "Vextal_Format.h"

// Each line names a horizontal metric and its vertical partner.
struct MetricPairLine {
    const char* pszLabel;
    int iMetricX;
    int iMetricY;
};

static const MetricPairLine DisplayLines[] = {
    {"Full Screen Size", SM_CXSCREEN, SM_CYSCREEN},
    {"Viewable Desktop Size", SM_CXFULLSCREEN, SM_CYFULLSCREEN},
    {"Minimum Window Size", SM_CXMIN, SM_CYMIN},
    {"Icon Spacing Grid", SM_CXICONSPACING, SM_CYICONSPACING},
};

BOOL WriteDisplayInfoWith(BYTE toFile, HWND hList, SystemMetricReader pfnMetric)
{
    // Lines are formatted with a limit of 255 characters, terminator included, one short of
    // the buffer.
    char szLine[SHORT_LINE_SIZE];
    WriteInfoLine(hList, "- Display Information : ", toFile);
    for (const MetricPairLine& line : DisplayLines) {
        FormatText(szLine, SHORT_LINE_SIZE - 1, "\t %s : %d X %d ", line.pszLabel, pfnMetric(line.iMetricX),
                   pfnMetric(line.iMetricY));
        WriteInfoLine(hList, szLine, toFile);
    }
    return TRUE;
}

BOOL WriteDisplayInfo(BYTE toFile, HWND hList)
{
    return WriteDisplayInfoWith(toFile, hList, GetSystemMetrics);
}
