// Hostile machines, end to end: all 26 drive letters in use (the drive prefix of
// tests/drives/start.sh made from hostile/all-letters.list). The report must be complete, and
// the Disk block must hold one drive line for every letter from A to Z, in order.
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(HostileDrives, EveryLetterInUse)
{
    for (char c = 'A'; c <= 'Z'; c++) {
        char szRoot[] = {c, ':', '\\', '\0'};
        ASSERT_NE((UINT)DRIVE_NO_ROOT_DIR, GetDriveTypeA(szRoot))
            << "drive " << szRoot << " is not set up: runs only in the all-letters drive prefix";
    }
    std::string dir = MakeTempDir("hostile-drives");
    std::string report = dir + "\\drives.txt";
    std::string content;
    ProcessResult result = RunReport(report, dir, &content);
    ASSERT_TRUE(result.bFinished);
    ASSERT_EQ(0u, result.dwExitCode);
    ExpectReportFrame(content);

    std::vector<std::string> drives;
    for (const std::string& line : ReportCategoryLines(content, "Disk"))
        if (line.compare(0, 8, "-Drive: ") == 0)
            drives.push_back(line.substr(8, 3));
    std::vector<std::string> expected;
    for (char c = 'A'; c <= 'Z'; c++)
        expected.push_back(std::string(1, c) + ":\\");
    EXPECT_EQ(expected, drives);
    // The label with percent signs and a tab reaches the file as it is.
    EXPECT_NE(std::string::npos, content.find("\t\t Volume Name: %s %d tab\tlabel\r\n"));
}
