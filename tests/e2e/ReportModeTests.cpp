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
        ASSERT_TRUE(result.bStarted) << "CreateProcessA error " << result.dwStartError;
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
    ProcessResult result = RunProcess(CorvaleCommandLine(path), dir.c_str());
    ASSERT_TRUE(result.bFinished);
    EXPECT_EQ(0u, result.dwExitCode);
    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, &content));
    EXPECT_LT(content.size(), 400000u);
    EXPECT_EQ(std::string::npos, content.find("xxxx")) << "old bytes remain";
    ExpectReportFrame(content);
    EXPECT_EQ(std::vector<std::string>{"report.txt"}, FolderEntries(dir)) << "a file left beside it";
}

TEST(ReportMode, FileHeldOpenByAnotherProgramIsKept)
{
    // Another program has the file open for reading and lets others read and write, or even
    // rename and delete it: the run must still fail with 1 and leave it as it was, although
    // a replacement could take the place of a file held with delete sharing.
    struct Case {
        const char* pszName;
        DWORD dwShare;
    } cases[] = {
        {"held with read and write sharing", FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"held with delete sharing too", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string dir = MakeTempDir("report-mode-shared");
        std::string path = dir + "\\held.txt";
        ASSERT_TRUE(WriteFileBytes(path, "held"));
        HANDLE hHeld = CreateFileA(path.c_str(), GENERIC_READ, c.dwShare, NULL, OPEN_EXISTING, 0,
                                   NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, hHeld);
        ProcessResult result = RunProcess(CorvaleCommandLine("held.txt"), dir.c_str());
        CloseHandle(hHeld);
        ASSERT_TRUE(result.bFinished);
        EXPECT_EQ(1u, result.dwExitCode);
        std::string content;
        ASSERT_TRUE(ReadFileBytes(path, &content));
        EXPECT_EQ("held", content);
        EXPECT_EQ(std::vector<std::string>{"held.txt"}, FolderEntries(dir));
    }
}

TEST(ReportMode, FullVolumeKeepsTheEarlierReport)
{
    std::string volume = SmallVolume("full-volume");
    ASSERT_NE("", volume) << "the small volumes are not mounted (tests/e2e/small-volumes.sh)";
    // A real earlier report, made where there is room and marked so that it differs from the
    // report a run now writes, put on the volume; then the volume is filled to its last byte,
    // so that not even part of a new report fits beside it.
    std::string earlier;
    std::string roomy = MakeTempDir("report-mode-earlier");
    ProcessResult made = RunReport(roomy + "\\earlier.txt", roomy, &earlier);
    ASSERT_TRUE(made.bFinished);
    ASSERT_EQ(0u, made.dwExitCode);
    ExpectReportFrame(earlier);
    earlier = "An earlier run's report\r\n" + earlier;
    std::string path = volume + "\\report.txt";
    ASSERT_TRUE(WriteFileBytes(path, earlier));
    ASSERT_TRUE(FillVolume(volume, "filler.bin")) << "the volume still has room";

    struct Case {
        const char* pszName;
        std::string text;
    } cases[] = {
        {"earlier report, named in the current folder", "report.txt"},
        {"earlier report, named by its full path", path},
        {"no file of that name yet", "new.txt"},
    };
    const std::vector<std::string> before = {"filler.bin", "report.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ProcessResult result = RunProcess(CorvaleCommandLine(c.text), volume.c_str());
        ASSERT_TRUE(result.bFinished);
        EXPECT_EQ(1u, result.dwExitCode);
        std::string content;
        ASSERT_TRUE(ReadFileBytes(path, &content));
        EXPECT_TRUE(content == earlier) << "the earlier report changed: " << content.size()
                                        << " bytes, were " << earlier.size();
        EXPECT_EQ(before, FolderEntries(volume)) << "a file was left behind";
    }

    // The control: with room again the same run replaces the report whole.
    ASSERT_TRUE(DeleteFileA((volume + "\\filler.bin").c_str()));
    ProcessResult result = RunProcess(CorvaleCommandLine("report.txt"), volume.c_str());
    ASSERT_TRUE(result.bFinished);
    EXPECT_EQ(0u, result.dwExitCode);
    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, &content));
    ExpectReportFrame(content);
    EXPECT_EQ(std::vector<std::string>{"report.txt"}, FolderEntries(volume));
}

TEST(ReportMode, NoRoomForAnotherFileWritesInPlace)
{
    // The volume holds one file and no more, so no new file can be made beside the target:
    // the report then goes straight into the target, as a plain open would write it.
    std::string volume = SmallVolume("no-new-files");
    ASSERT_NE("", volume) << "the small volumes are not mounted (tests/e2e/small-volumes.sh)";
    std::string path = volume + "\\report.txt";
    ASSERT_TRUE(WriteFileBytes(path, std::string(30000, 'x')));
    ASSERT_FALSE(WriteFileBytes(volume + "\\probe.txt", "")) << "the volume takes another file";

    ProcessResult result = RunProcess(CorvaleCommandLine("report.txt"), volume.c_str());
    ASSERT_TRUE(result.bFinished);
    EXPECT_EQ(0u, result.dwExitCode);
    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, &content));
    EXPECT_EQ(std::string::npos, content.find("xxxx")) << "old bytes remain";
    ExpectReportFrame(content);

    // A new name cannot be made there at all.
    result = RunProcess(CorvaleCommandLine("other.txt"), volume.c_str());
    ASSERT_TRUE(result.bFinished);
    EXPECT_EQ(1u, result.dwExitCode);
    EXPECT_EQ(std::vector<std::string>{"report.txt"}, FolderEntries(volume));
}
