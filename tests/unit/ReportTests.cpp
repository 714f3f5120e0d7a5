// The report driver in process: the category list, list mode and the file format.
#include "Report.h"
#include "TestSupport.h"
#include "Vextal_ListBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdio.h>
#include <string.h>

static const std::string Separator(69, '-');

// The figures that change from moment to moment (drive sizes, used and free memory) masked.
static std::vector<std::string> MaskLiveFigures(std::vector<std::string> lines)
{
    for (std::string& line : lines) {
        if (line.find("\t\t Bytes ") == 0)
            line = line.substr(0, line.find(' ', 9)) + " (live)";
        else if (line.find("\t Used Memory: ") == 0 || line.find("\t Free Memory: ") == 0)
            line = line.substr(0, line.find(':') + 1) + " (live)";
    }
    return lines;
}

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

// A gather keeps the lines written on its own thread, and only those: lines of another thread
// go on to the file meanwhile, and the kept ones reach it whole and in order when written.
// A gather inside a gather keeps its own lines apart from the outer one's.
namespace {
struct GatherThread {
    GatheredLines* pLines;
    const std::vector<std::string>* pLines2;
    HANDLE hGathering, hMainWrote;
    BOOL bWhole;
};

void WriteKeptLines(void* pv)
{
    GatherThread* p = (GatherThread*)pv;
    SetEvent(p->hGathering);
    WaitForSingleObject(p->hMainWrote, INFINITE);
    for (const std::string& line : *p->pLines2)
        WriteInfoLine(NULL, line.c_str(), TRUE);
}

DWORD WINAPI GatherOnThread(LPVOID pv)
{
    GatherThread* p = (GatherThread*)pv;
    p->bWhole = GatherLines(p->pLines, WriteKeptLines, p);
    return 0;
}

void WriteInner(void*)
{
    WriteInfoLine(NULL, "inner", TRUE);
}

void WriteOuterAndInner(void* pv)
{
    WriteInfoLine(NULL, "outer 1", TRUE);
    GatheredLines* pInner = (GatheredLines*)pv;
    EXPECT_TRUE(GatherLines(pInner, WriteInner, NULL));
    WriteInfoLine(NULL, "outer 2", TRUE);
}

std::vector<std::string> LinesOf(const GatheredLines& lines)
{
    std::vector<std::string> out;
    for (int i = 0; i < lines.iUsed; i += (int)strlen(lines.pText + i) + 1)
        out.push_back(lines.pText + i);
    return out;
}
}  // namespace

TEST(Report, LinesOfAGatherAreWrittenWhenItsCallerWritesThem)
{
    const std::vector<std::string> kept = {"- Kept :", "\t 100% %s %d", "", std::string(20000, 'K'),
                                           "\t last"};
    std::string path = MakeTempDir("report-gather") + "\\gather.txt";
    ASSERT_TRUE(OpenReportFile(path.c_str()));
    GatheredLines lines = {};
    GatherThread thread = {&lines, &kept, CreateEventA(NULL, TRUE, FALSE, NULL),
                           CreateEventA(NULL, TRUE, FALSE, NULL), FALSE};
    HANDLE hThread = CreateThread(NULL, 0, GatherOnThread, &thread, 0, NULL);
    ASSERT_NE(nullptr, hThread);
    WaitForSingleObject(thread.hGathering, INFINITE);
    WriteInfoLine(NULL, "written while the other thread gathers", TRUE);
    SetEvent(thread.hMainWrote);
    WaitForSingleObject(hThread, INFINITE);
    EXPECT_TRUE(thread.bWhole);
    WriteInfoLine(NULL, "before the kept lines", TRUE);
    EXPECT_TRUE(WriteGatheredLines(&lines, NULL, TRUE));
    WriteInfoLine(NULL, "after them", TRUE);

    // Memory that ran out for a line loses the whole gather: nothing of it is written.
    GatheredLines lost = lines;
    lost.bLost = true;
    EXPECT_FALSE(WriteGatheredLines(&lost, NULL, TRUE));
    ASSERT_TRUE(CloseReportFile());
    FreeGatheredLines(&lines);
    EXPECT_EQ(nullptr, lines.pText);

    std::string expected = "written while the other thread gathers\r\nbefore the kept lines\r\n";
    for (const std::string& line : kept)
        expected += line + "\r\n";
    expected += "after them\r\n";
    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, &content));
    EXPECT_EQ(expected, content);
    CloseHandle(hThread);
    CloseHandle(thread.hGathering);
    CloseHandle(thread.hMainWrote);

    GatheredLines outer = {}, inner = {};
    EXPECT_TRUE(GatherLines(&outer, WriteOuterAndInner, &inner));
    EXPECT_EQ((std::vector<std::string>{"outer 1", "outer 2"}), LinesOf(outer));
    EXPECT_EQ(std::vector<std::string>{"inner"}, LinesOf(inner));
    FreeGatheredLines(&outer);
    FreeGatheredLines(&inner);
}

// What a gather hands back is what the same request writes straight to the file or the pane:
// a category, and the whole report byte for byte (the live figures aside).
TEST(Report, GatheredLinesAreTheLinesTheFileAndThePaneGet)
{
    TestListBox box;
    for (const char* pszName : {"BIOS", "Environment", "Miscellaneous", "no such", ""}) {
        GatheredLines lines = {};
        ASSERT_TRUE(GatherCategory(&lines, pszName)) << pszName;
        ShowInformation(FALSE, box.hList, pszName);
        EXPECT_EQ(ListBoxItems(box.hList), LinesOf(lines)) << pszName;
        FreeGatheredLines(&lines);
    }

    std::string path = MakeTempDir("report-gathered-whole") + "\\whole.txt";
    ASSERT_EQ(SAVE_WRITTEN, WriteReportFile(path.c_str()));
    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, &content));
    GatheredLines lines = {};
    ASSERT_TRUE(GatherReport(&lines, NULL));
    std::string gathered;
    for (const std::string& line : LinesOf(lines))
        gathered += line + "\r\n";
    FreeGatheredLines(&lines);
    EXPECT_EQ(MaskLiveFigures(SplitCrLfLines(content)), MaskLiveFigures(SplitCrLfLines(gathered)));
    ExpectReportFrame(gathered);
}

// Report mode starts the drives and Socket as it begins; the file gets the same lines as when
// each runs in its turn (the drives' sizes aside, which change from moment to moment), and the
// early answers serve one report only.
TEST(Report, CategoriesStartedEarlyWriteTheSameLines)
{
    std::string dir = MakeTempDir("report-early");
    auto write = [&dir](const char* pszName, bool bEarly) {
        std::string path = dir + "\\" + pszName;
        EarlyReport early = {};
        if (bEarly)
            StartReportEarly(&early);
        EXPECT_TRUE(OpenReportFile(path.c_str()));
        for (int i : {0, 2, 4})
            WriteCategoryBlock(i, bEarly ? &early : NULL);
        EXPECT_TRUE(CloseReportFile());
        WaitForReportEarly(&early);
        std::string content;
        EXPECT_TRUE(ReadFileBytes(path, &content));
        return MaskLiveFigures(SplitCrLfLines(content));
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
