// Report mode end to end: the real Corvale.exe started with a command line, and the file it
// wrote read back.
#include "TestSupport.h"

#include <gtest/gtest.h>

static std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

TEST(ReportMode, CommandLineCases)
{
    std::string dir = MakeTempDir("report-mode-cmdline");
    std::string exe = Quoted(CorvalePath());
    struct Case {
        const char* pszName;
        std::string cmdLine;
        DWORD dwExit;
        const char* pszFile;  // file expected in dir, or null for none at all
    } cases[] = {
        {"plain name", exe + " report.txt", 0, "report.txt"},
        {"blanks and tabs before", exe + " \t  \t report2.txt", 0, "report2.txt"},
        {"unquoted name with blanks", exe + " my report.txt", 0, "my report.txt"},
        {"quoted name keeps its quotes", exe + " \"quoted.txt\"", 1, nullptr},
        {"folder that does not exist", exe + " nowhere\\report.txt", 1, nullptr},
        {"device that cannot take the writes", exe + " Z:\\dev\\full", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string before;
        ProcessResult result = RunProcess(c.cmdLine, dir.c_str(), nullptr, 30000);
        ASSERT_TRUE(result.bStarted);
        // A message box would keep the process waiting: it must end on its own.
        ASSERT_TRUE(result.bFinished);
        EXPECT_EQ(c.dwExit, result.dwExitCode);
        if (c.pszFile != nullptr) {
            std::string content;
            ASSERT_TRUE(ReadFileBytes(dir + "\\" + c.pszFile, &content));
            ExpectReportFrame(content);
            DeleteFileA((dir + "\\" + c.pszFile).c_str());
        }
    }
    // Nothing else was made: no quoted name, no folder.
    EXPECT_EQ(std::vector<std::string>(), FolderEntries(dir));
}

TEST(ReportMode, QuotedProgramPathWithBlanks)
{
    std::string dir = MakeTempDir("report-mode-blank path");
    std::string exeDir = dir + "\\tool folder";
    CreateDirectoryA(exeDir.c_str(), NULL);
    std::string exe = exeDir + "\\Corvale copy.exe";
    ASSERT_TRUE(CopyFileA(CorvalePath().c_str(), exe.c_str(), FALSE));

    ProcessResult result = RunProcess(Quoted(exe) + "  out.txt", dir.c_str());
    ASSERT_TRUE(result.bFinished);
    EXPECT_EQ(0u, result.dwExitCode);
    std::string content;
    ASSERT_TRUE(ReadFileBytes(dir + "\\out.txt", &content));
    ExpectReportFrame(content);
}

TEST(ReportMode, EveryCategoryHoldsItsBlocksInOrder)
{
    std::string dir = MakeTempDir("report-mode-blocks");
    std::string content;
    ProcessResult result = RunReport(dir + "\\report.txt", dir, &content);
    ASSERT_TRUE(result.bFinished);
    ASSERT_EQ(0u, result.dwExitCode);
    for (const char* pszCategory :
         {"General", "BIOS", "Socket", "Environment", "Disk", "Miscellaneous"})
        EXPECT_TRUE(HasBlockHeaders(pszCategory, ReportCategoryLines(content, pszCategory)));
}

TEST(ReportMode, ExistingLongerFileIsReplacedWhole)
{
    std::string dir = MakeTempDir("report-mode-replace");
    std::string path = dir + "\\report.txt";
    ASSERT_TRUE(WriteFileBytes(path, std::string(400000, 'x')));
    ProcessResult result = RunProcess(Quoted(CorvalePath()) + " " + path, dir.c_str());
    ASSERT_TRUE(result.bFinished);
    EXPECT_EQ(0u, result.dwExitCode);
    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, &content));
    EXPECT_LT(content.size(), 400000u);
    EXPECT_EQ(std::string::npos, content.find("xxxx")) << "old bytes remain";
    ExpectReportFrame(content);
}

TEST(ReportMode, FileIsOpenedWithoutSharing)
{
    // Another program has the file open for reading and lets others read and write: an
    // open that asks for no sharing must still fail, so the run ends with 1.
    std::string dir = MakeTempDir("report-mode-shared");
    std::string path = dir + "\\held.txt";
    ASSERT_TRUE(WriteFileBytes(path, "held"));
    HANDLE hHeld = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHeld);
    ProcessResult result = RunProcess(Quoted(CorvalePath()) + " held.txt", dir.c_str());
    CloseHandle(hHeld);
    ASSERT_TRUE(result.bFinished);
    EXPECT_EQ(1u, result.dwExitCode);
    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, &content));
    EXPECT_EQ("held", content);
}
