// The report driver in process: the category list, list mode and the file format.
#include "MainWindow.h"
#include "Report.h"
#include "TestSupport.h"
#include "Vextal_ListBox.h"

#include <gtest/gtest.h>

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

TEST(Report, SaveWritesWholeFrameAndEmptiesCurrentCategory)
{
    std::string dir = MakeTempDir("report-save");
    std::string path = dir + "\\report.txt";
    strcpy(MainWindow.CurrentCategory, "Disk");
    ASSERT_TRUE(SaveInformation(path.c_str()));
    EXPECT_STREQ("", MainWindow.CurrentCategory);
    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, &content));
    ExpectReportFrame(content);
}

TEST(Report, FailedOpenChangesNothing)
{
    std::string dir = MakeTempDir("report-fail");
    strcpy(MainWindow.CurrentCategory, "Socket");
    EXPECT_FALSE(SaveInformation((dir + "\\missing\\report.txt").c_str()));
    EXPECT_STREQ("Socket", MainWindow.CurrentCategory);
    EXPECT_FALSE(FileExistsAt(dir + "\\missing\\report.txt"));
    MainWindow.CurrentCategory[0] = '\0';
}

TEST(Report, FailedWritesAreReported)
{
    strcpy(MainWindow.CurrentCategory, "BIOS");
    EXPECT_FALSE(SaveInformation("Z:\\dev\\full"));
    // The file opened but the save failed: the window keeps the category it shows, so that
    // Refresh still gathers it.
    EXPECT_STREQ("BIOS", MainWindow.CurrentCategory);
    MainWindow.CurrentCategory[0] = '\0';
}
