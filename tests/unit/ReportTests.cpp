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

// A section run ahead on another thread keeps its lines until its turn; lines of other
// threads go on to the file meanwhile, and the kept ones reach it whole and in order.
namespace {
struct CaptureThread {
    LineCapture* pCapture;
    const std::vector<std::string>* pLines;
    HANDLE hCapturing, hMainWrote;
};

DWORD WINAPI CaptureLines(LPVOID pv)
{
    CaptureThread* p = (CaptureThread*)pv;
    BeginLineCapture(p->pCapture);
    SetEvent(p->hCapturing);
    WaitForSingleObject(p->hMainWrote, INFINITE);
    for (const std::string& line : *p->pLines)
        WriteInfoLine(NULL, line.c_str(), TRUE);
    EndLineCapture(p->pCapture);
    return 0;
}
}  // namespace

TEST(Report, LinesOfASectionRunAheadAreWrittenInItsTurn)
{
    const std::vector<std::string> kept = {"- Kept :", "\t 100% %s %d", "", std::string(20000, 'K'),
                                           "\t last"};
    std::string path = MakeTempDir("report-capture") + "\\capture.txt";
    ASSERT_TRUE(OpenReportFile(path.c_str()));
    LineCapture capture = {};
    CaptureThread thread = {&capture, &kept, CreateEventA(NULL, TRUE, FALSE, NULL),
                            CreateEventA(NULL, TRUE, FALSE, NULL)};
    HANDLE hThread = CreateThread(NULL, 0, CaptureLines, &thread, 0, NULL);
    ASSERT_NE(nullptr, hThread);
    WaitForSingleObject(thread.hCapturing, INFINITE);
    WriteInfoLine(NULL, "written while the other thread captures", TRUE);
    SetEvent(thread.hMainWrote);
    WaitForSingleObject(hThread, INFINITE);
    WriteInfoLine(NULL, "before the kept lines", TRUE);
    EXPECT_TRUE(WriteCapturedLines(&capture, NULL, TRUE));
    WriteInfoLine(NULL, "after them", TRUE);

    // Memory that ran out for a line loses the whole capture: nothing of it is written.
    LineCapture lost = capture;
    lost.bLost = true;
    EXPECT_FALSE(WriteCapturedLines(&lost, NULL, TRUE));
    ASSERT_TRUE(CloseReportFile());
    FreeLineCapture(&capture);
    EXPECT_EQ(nullptr, capture.pText);

    std::string expected = "written while the other thread captures\r\nbefore the kept lines\r\n";
    for (const std::string& line : kept)
        expected += line + "\r\n";
    expected += "after them\r\n";
    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, &content));
    EXPECT_EQ(expected, content);
    CloseHandle(hThread);
    CloseHandle(thread.hCapturing);
    CloseHandle(thread.hMainWrote);
}

// Report mode starts the drives and Socket as it begins; the file gets the same lines as when
// each runs in its turn (the drives' sizes aside, which change from moment to moment), and the
// early answers serve one report only.
TEST(Report, CategoriesStartedEarlyWriteTheSameLines)
{
    std::string dir = MakeTempDir("report-early");
    auto write = [&dir](const char* pszName, bool bEarly) {
        std::string path = dir + "\\" + pszName;
        if (bEarly)
            StartReportEarly();
        EXPECT_TRUE(OpenReportFile(path.c_str()));
        ShowInformation(TRUE, NULL, "General");
        ShowInformation(TRUE, NULL, "Socket");
        ShowInformation(TRUE, NULL, "Disk");
        EXPECT_TRUE(CloseReportFile());
        WaitForReportEarly();
        std::string content;
        EXPECT_TRUE(ReadFileBytes(path, &content));
        std::vector<std::string> lines = SplitCrLfLines(content);
        for (std::string& line : lines) {
            if (line.find("\t\t Bytes ") == 0)
                line = line.substr(0, line.find(' ', 9)) + " (live)";
            else if (line.find("\t Used Memory: ") == 0 || line.find("\t Free Memory: ") == 0)
                line = line.substr(0, line.find(':') + 1) + " (live)";
        }
        return lines;
    };
    std::vector<std::string> inTurn = write("in-turn.txt", false);
    std::vector<std::string> early = write("early.txt", true);
    std::vector<std::string> afterwards = write("afterwards.txt", false);
    ASSERT_NE(inTurn.end(), std::find(inTurn.begin(), inTurn.end(), "[Socket Information]"));
    ASSERT_NE(inTurn.end(), std::find(inTurn.begin(), inTurn.end(), "\t Address List"));
    ASSERT_NE(inTurn.end(), std::find_if(inTurn.begin(), inTurn.end(), [](const std::string& l) {
                  return l.find("-Drive: ") == 0;
              }));
    EXPECT_EQ(inTurn, early);
    EXPECT_EQ(inTurn, afterwards);
}
