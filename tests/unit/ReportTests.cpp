// The report driver in process: the category list, list mode and the file format.
#include "Report.h"
#include "TestSupport.h"
#include "Vextal_ListBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdio.h>
#include <string.h>

static const std::string Separator(69, '-');

TEST(Report, CategoryListInReportOrder)
{
    TestListBox box(LBS_SORT | LBS_NOTIFY);
    EXPECT_TRUE(FillCategoryList(box.hList));
    EXPECT_EQ((std::vector<std::string>{"General", "BIOS", "Socket", "Environment", "Disk",
                                        "Miscellaneous"}),
              ListBoxItems(box.hList));
    EXPECT_EQ(nullptr, InfoCategories[6]);
}

TEST(Report, ListModeEmptiesPaneForUnknownOrEmptyName)
{
    TestListBox box;
    for (const char* pszName : {"Nonsense", ""}) {
        AddListBoxItem(box.hList, "old line", -1);
        EXPECT_TRUE(ShowInformation(FALSE, box.hList, pszName));
        EXPECT_TRUE(ListBoxItems(box.hList).empty()) << pszName;
    }
}

TEST(Report, ListModeMatchesNamesWithoutCase)
{
    TestListBox box;
    ShowInformation(FALSE, box.hList, "Miscellaneous");
    std::vector<std::string> proper = ListBoxItems(box.hList);
    ShowInformation(FALSE, box.hList, "mIsCeLlAnEoUs");
    std::vector<std::string> odd = ListBoxItems(box.hList);
    ASSERT_FALSE(proper.empty());
    EXPECT_EQ(proper, odd);
    // No header and no separator in the pane; it ends with the empty line of the last section.
    EXPECT_EQ("", proper.back());
    for (const std::string& line : proper) {
        EXPECT_EQ(std::string::npos, line.find("Information]"));
        EXPECT_NE(Separator, line);
    }
}

TEST(Report, SingleCategoryInFileKeepsCallersCase)
{
    std::string dir = MakeTempDir("report-single");
    std::string path = dir + "\\one.txt";
    ASSERT_TRUE(OpenReportFile(path.c_str()));
    ShowInformation(TRUE, NULL, "nO SuCh 100% %s %d");
    ShowInformation(TRUE, NULL, "miscellaneous");
    ASSERT_TRUE(CloseReportFile());

    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, &content));
    std::vector<std::string> lines = SplitCrLfLines(content);
    ASSERT_GE(lines.size(), 4u);
    // An unknown name: its header (percent signs untouched) and one empty line.
    EXPECT_EQ("[nO SuCh 100% %s %d Information]", lines[0]);
    EXPECT_EQ("", lines[1]);
    EXPECT_EQ("[miscellaneous Information]", lines[2]);
    EXPECT_EQ("", lines[3]);
    EXPECT_EQ("\r\n", content.substr(content.size() - 2));
}

TEST(Report, SaveWritesWholeFrame)
{
    std::string dir = MakeTempDir("report-save");
    std::string path = dir + "\\report.txt";
    ASSERT_TRUE(SaveInformation(path.c_str()));
    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, &content));
    ExpectReportFrame(content);
}

// The outcome tells the window which message to show; the yes-or-no form agrees with it.
TEST(Report, SaveOutcomes)
{
    std::string dir = MakeTempDir("report-outcomes");
    struct Case {
        const char* pszCase;
        std::string path;
        SaveOutcome expected;
    } cases[] = {
        {"a saved report", dir + "\\report.txt", SAVE_WRITTEN},
        {"a file that never opened", dir + "\\missing\\report.txt", SAVE_OPEN_FAILED},
        {"writes that failed", "Z:\\dev\\full", SAVE_WRITE_FAILED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, WriteReportFile(c.path.c_str())) << c.pszCase;
        EXPECT_EQ(c.expected == SAVE_WRITTEN, SaveInformation(c.path.c_str()) != FALSE)
            << c.pszCase;
    }
    EXPECT_FALSE(FileExistsAt(dir + "\\missing\\report.txt"));
}

// The report file is written through a 16 KiB buffer: lines that end before, exactly on and
// across its boundary, and one longer than the whole buffer, must reach the file unchanged.
TEST(Report, LinesAcrossTheWriteBufferReachTheFileWhole)
{
    const int BUFFER_SIZE = 16384;
    std::vector<std::string> lines;
    // 256 numbered lines of 62 characters and CR LF: the 256th ends exactly on the boundary.
    for (int i = 0; i < 256; i++) {
        char szHead[16];
        snprintf(szHead, sizeof(szHead), "line %03d ", i);
        lines.push_back(szHead + std::string(62 - strlen(szHead), (char)('a' + i % 26)));
    }
    lines.push_back("first line of the second buffer");
    lines.push_back(std::string(BUFFER_SIZE + 1000, 'L'));  // longer than the buffer itself
    lines.push_back("");
    lines.push_back("after the long line, 100% %s");
    for (int i = 0; i < 300; i++)
        lines.push_back("tail " + std::to_string(i) + std::string((size_t)(i % 97), 't'));

    std::string expected;
    for (size_t i = 0; i < lines.size(); i++) {
        expected += lines[i] + "\r\n";
        if (i == 255) {
            ASSERT_EQ((size_t)BUFFER_SIZE, expected.size()) << "the boundary line is misplaced";
        }
    }
    ASSERT_GT(expected.size(), 3u * BUFFER_SIZE);

    std::string path = MakeTempDir("report-buffer") + "\\lines.txt";
    ASSERT_TRUE(OpenReportFile(path.c_str()));
    for (const std::string& line : lines)
        WriteInfoLine(NULL, line.c_str(), TRUE);
    ASSERT_TRUE(CloseReportFile());

    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, &content));
    ASSERT_EQ(expected.size(), content.size());
    size_t iFirstDifference =
        (size_t)(std::mismatch(expected.begin(), expected.end(), content.begin()).first -
                 expected.begin());
    EXPECT_EQ(expected.size(), iFirstDifference) << "the file differs from this byte on";
}
