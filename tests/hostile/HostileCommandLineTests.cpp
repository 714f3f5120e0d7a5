// Hostile input, end to end: the real Corvale.exe given command lines that a careless script
// or a user could hand it. Every case must end on its own (no crash, no hang, no message box)
// with exit code 0 exactly when the complete report is in the file it names, and must leave
// what was there before untouched when it fails.
#include "TestSupport.h"

#include <gtest/gtest.h>


namespace {

// EITHER: the system may accept or refuse the name (limits differ between Windows versions
// and Wine); the exit code must then tell the truth about the file.
enum Outcome { WRITTEN, REFUSED, EITHER };

struct CommandLineCase {
    const char* pszName;      // what the case is about
    std::string text;         // the command-line text after the program's name
    Outcome outcome;          // what the user sees: exit 0 and a report, or exit 1
    std::string reportPath;   // where the report must be when WRITTEN (absolute)
};

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

// An absolute path of exactly iLen characters below dir, made of folders that exist, ending
// in a file name. Folder names stay short of any file system's limit on one component.
std::string PathOfLength(const std::string& dir, size_t iLen)
{
    std::string path = dir;
    while (path.size() + 1 + 100 + 1 + 8 < iLen) {
        path += "\\" + Repeat('d', 100);
        CreateDirectoryA(path.c_str(), NULL);
        if (!FileExistsAt(path)) {
            // Long ANSI paths may be refused by the system: the folder must then be made
            // through the Unicode call with its long-path prefix.
            std::wstring wide = L"\\\\?\\" + std::wstring(path.begin(), path.end());
            CreateDirectoryW(wide.c_str(), NULL);
        }
    }
    size_t iRest = iLen - path.size() - 1;
    return path + "\\" + Repeat('f', iRest - 4) + ".txt";
}

ProcessResult RunCorvale(const std::string& text, const std::string& dir)
{
    return RunProcess(CorvaleCommandLine(text), dir.c_str(), nullptr, 60000);
}

}  // namespace

TEST(HostileCommandLine, NamesAndDevices)
{
    std::string dir = MakeTempDir("hostile-names");
    const std::vector<CommandLineCase> cases = {
        {"quoted name keeps its quotes", "\"quoted.txt\"", REFUSED, ""},
        {"quotes inside a name", "a\"b\".txt", REFUSED, ""},
        {"blanks and tabs before the name", " \t \t blanks.txt", WRITTEN, dir + "\\blanks.txt"},
        {"trailing blanks are dropped by the system", "trail.txt   ", WRITTEN,
         dir + "\\trail.txt"},
        {"blanks inside the name", "my  odd report .txt", WRITTEN,
         dir + "\\my  odd report .txt"},
        {"tab inside the name", "tab\there.txt", REFUSED, ""},
        {"less-than", "a<b.txt", REFUSED, ""},
        {"greater-than", "a>b.txt", REFUSED, ""},
        {"pipe", "a|b.txt", REFUSED, ""},
        {"question mark", "what?.txt", REFUSED, ""},
        {"asterisk", "*.txt", REFUSED, ""},
        {"a folder given as the name", ".", REFUSED, ""},
        {"a folder that does not exist", "no such folder\\report.txt", REFUSED, ""},
        {"a full device", "Z:\\dev\\full", REFUSED, ""},
        {"the null device takes every byte", "NUL", WRITTEN, ""},
        {"the console device of a program without a console", "CON", REFUSED, ""},
        {"path of 259 characters", PathOfLength(dir, 259), WRITTEN, PathOfLength(dir, 259)},
        {"path of 260 characters", PathOfLength(dir, 260), EITHER, PathOfLength(dir, 260)},
        {"path of 1000 characters", PathOfLength(dir, 1000), REFUSED, ""},
        {"name of 1000 characters in one component", Repeat('n', 996) + ".txt", REFUSED, ""},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        ProcessResult result = RunCorvale(c.text, dir);
        ASSERT_TRUE(result.bStarted) << "CreateProcessA error " << result.dwStartError;
        ASSERT_TRUE(result.bFinished) << "still running: a message box or a hang";
        Outcome seen = c.outcome;
        if (seen == EITHER) {
            std::string ignored;
            seen = ReadFileBytes(c.reportPath, &ignored) ? WRITTEN : REFUSED;
        }
        EXPECT_EQ(seen == WRITTEN ? 0u : 1u, result.dwExitCode);
        if (seen == WRITTEN && !c.reportPath.empty()) {
            std::string content;
            ASSERT_TRUE(ReadFileBytes(c.reportPath, &content)) << c.reportPath;
            ExpectReportFrame(content);
        }
    }
    // The refused names left nothing behind: only the written reports and the long-path
    // folders are new.
    std::vector<std::string> after = FolderEntries(dir);
    for (const std::string& name : after) {
        bool bExpected = name == "blanks.txt" || name == "trail.txt" ||
                         name == "my  odd report .txt" || name == Repeat('d', 100);
        EXPECT_TRUE(bExpected) << "unexpected entry " << name;
    }
}

TEST(HostileCommandLine, ExistingFilesThatCannotBeReplaced)
{
    std::string dir = MakeTempDir("hostile-existing");

    // A read-only file: refused, its content stays.
    std::string readOnly = dir + "\\readonly.txt";
    ASSERT_TRUE(WriteFileBytes(readOnly, "keep me"));
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    ProcessResult result = RunCorvale("readonly.txt", dir);
    ASSERT_TRUE(result.bFinished);
    EXPECT_EQ(1u, result.dwExitCode);
    std::string content;
    ASSERT_TRUE(ReadFileBytes(readOnly, &content));
    EXPECT_EQ("keep me", content);
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A file another process holds open without sharing: refused, its content stays.
    std::string held = dir + "\\held.txt";
    ASSERT_TRUE(WriteFileBytes(held, "held open"));
    HANDLE hHeld = CreateFileA(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL,
                               OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHeld);
    result = RunCorvale("held.txt", dir);
    CloseHandle(hHeld);
    ASSERT_TRUE(result.bFinished);
    EXPECT_EQ(1u, result.dwExitCode);
    ASSERT_TRUE(ReadFileBytes(held, &content));
    EXPECT_EQ("held open", content);

    // A folder of that name: refused, the folder and what it holds stay.
    std::string folder = dir + "\\report.txt";
    CreateDirectoryA(folder.c_str(), NULL);
    ASSERT_TRUE(WriteFileBytes(folder + "\\inside.txt", "inside"));
    result = RunCorvale("report.txt", dir);
    ASSERT_TRUE(result.bFinished);
    EXPECT_EQ(1u, result.dwExitCode);
    EXPECT_TRUE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(ReadFileBytes(folder + "\\inside.txt", &content));
    EXPECT_EQ("inside", content);

    // No refusal left a file of its own beside them.
    std::vector<std::string> after = FolderEntries(dir);
    EXPECT_EQ((std::vector<std::string>{"held.txt", "readonly.txt", "report.txt"}), after);
}
