// The sections that print system metrics (boot type, display, mouse), fed with metric values
// that no test machine has: a fail-safe boot, a swapped mouse, odd non-zero yes/no metrics.
#include "BootType.h"
#include "Display.h"
#include "Mouse.h"
#include "SectionLines.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>

typedef std::vector<std::string> Lines;

// The metrics the fake reader answers; an index the test did not set answers -7777, so a
// section that asks for the wrong metric shows it in its lines.
static std::map<int, int> FakeMetrics;

static int WINAPI ReadFakeMetric(int iIndex)
{
    auto it = FakeMetrics.find(iIndex);
    return it == FakeMetrics.end() ? -7777 : it->second;
}

static Lines RunSection(BOOL (*pfnSection)(BYTE, HWND, SystemMetricReader))
{
    return SectionLines(
        [&] { EXPECT_TRUE(pfnSection(TRUE, NULL, ReadFakeMetric)); });
}

TEST(BootTypeSection, EachBootType)
{
    struct Case {
        int iCleanBoot;
        Lines lines;
    } cases[] = {
        {0, {"- Boot Type : ", "\t Normal"}},
        {1, {"- Boot Type : ", "\t Fail-Safe"}},
        {2, {"- Boot Type : ", "\t Fail-Safe With Network"}},
        // Values Windows does not define leave the header alone.
        {3, {"- Boot Type : "}},
        {-1, {"- Boot Type : "}},
        {0x7FFFFFFF, {"- Boot Type : "}},
    };
    for (const Case& c : cases) {
        FakeMetrics = {{SM_CLEANBOOT, c.iCleanBoot}};
        EXPECT_EQ(c.lines, RunSection(WriteBootTypeInfoWith)) << "SM_CLEANBOOT " << c.iCleanBoot;
    }
}

TEST(DisplaySection, EachPairHorizontalFirst)
{
    // A distinct value for every metric shows which metric lands where.
    FakeMetrics = {{SM_CXSCREEN, 1920},      {SM_CYSCREEN, 1080},      {SM_CXFULLSCREEN, 1901},
                   {SM_CYFULLSCREEN, 1002},  {SM_CXMIN, 113},          {SM_CYMIN, 27},
                   {SM_CXICONSPACING, 75},   {SM_CYICONSPACING, -76}};
    EXPECT_EQ((Lines{"- Display Information : ", "\t Full Screen Size : 1920 X 1080 ",
                     "\t Viewable Desktop Size : 1901 X 1002 ",
                     "\t Minimum Window Size : 113 X 27 ", "\t Icon Spacing Grid : 75 X -76 "}),
              RunSection(WriteDisplayInfoWith));

    FakeMetrics = {{SM_CXSCREEN, 0},      {SM_CYSCREEN, 0},      {SM_CXFULLSCREEN, 0},
                   {SM_CYFULLSCREEN, 0},  {SM_CXMIN, 0},         {SM_CYMIN, 0},
                   {SM_CXICONSPACING, 0}, {SM_CYICONSPACING, 0}};
    Lines zeros = RunSection(WriteDisplayInfoWith);
    ASSERT_EQ(5u, zeros.size());
    EXPECT_EQ("\t Icon Spacing Grid : 0 X 0 ", zeros[4]);
}

TEST(MouseSection, PresenceButtonsSwapWheelAndSquares)
{
    struct Case {
        const char* pszName;
        int iPresent, iButtons, iSwapped, iWheel;
        const char* pszPresent;
        const char* pszButtons;
        const char* pszSwapped;
        const char* pszWheel;
    } cases[] = {
        {"ordinary mouse", 1, 3, 0, 1, "True", "3 ", "False", "True"},
        {"swapped buttons", 1, 2, 1, 0, "True", "2 ", "True", "False"},
        // Any non-zero yes/no metric is a yes.
        {"non-zero metrics other than 1", 2, 5, -1, 0x7FFF, "True", "5 ", "True", "True"},
        {"no mouse at all", 0, 0, 0, 0, "False", "0 ", "False", "False"},
    };
    for (const Case& c : cases) {
        FakeMetrics = {{SM_MOUSEPRESENT, c.iPresent}, {SM_CMOUSEBUTTONS, c.iButtons},
                       {SM_SWAPBUTTON, c.iSwapped},   {SM_MOUSEWHEELPRESENT, c.iWheel},
                       {SM_CXDOUBLECLK, 4},           {SM_CYDOUBLECLK, 5},
                       {SM_CXDRAG, 16},               {SM_CYDRAG, 9}};
        // The literal oddities stay: no blank before the button count's colon, two blanks
        // after the wheel's, a trailing blank after numbers only.
        Lines expected = {"- Mouse Information : ",
                          std::string("\t Mouse Present : ") + c.pszPresent,
                          std::string("\t Number Of Mouse Buttons: ") + c.pszButtons,
                          std::string("\t Mouse Buttons Swapped : ") + c.pszSwapped,
                          std::string("\t Mouse Wheel Present :  ") + c.pszWheel,
                          "",
                          "- Mouse Metrics : ",
                          "\t Double Click Square : 4 X 5 ",
                          "\t Begin Drag Square : 16 X 9 "};
        EXPECT_EQ(expected, RunSection(WriteMouseInfoWith)) << c.pszName;
    }
}
