// Shared helpers for the test programs: running Corvale.exe and child processes, temporary
// folders, files, and reading another process's windows.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Folder of the running test program (Corvale.exe is built next to it).
std::string ExeDir();
// The Corvale.exe the tests run: $CORVALE_EXE when set, else the one beside the test program.
std::string CorvalePath();
// The command line that starts that Corvale.exe: its quoted path, a blank, then text as it is.
std::string CorvaleCommandLine(const std::string& text);

// The CTest test this program runs in (CORVALE_TEST_NAME, which tests/CMakeLists.txt sets for
// every test), or "by-hand". Several tests run the same program at once: whatever they make
// that others could see (folders, program names with settings of their own) carries it.
std::string CTestName();

// A fresh, empty folder for one test under the build tree's test-tmp folder, in a folder of the
// CTest test that runs it.
std::string MakeTempDir(const std::string& name);

struct ProcessResult {
    bool bStarted;
    bool bFinished;  // false: killed after the timeout
    DWORD dwExitCode;
    DWORD dwStartError;  // CreateProcessA's error when it was not started
};

// Runs a command line and waits for it. pszEnv is a full environment block (NAME=VALUE\0 ...
// \0\0) or null to inherit ours.
ProcessResult RunProcess(const std::string& cmdLine, const char* pszCurDir = nullptr,
                         const char* pszEnv = nullptr, DWORD dwTimeoutMs = 60000);

// Starts a command line without waiting; returns the process handle (or null) and its id.
HANDLE StartProcess(const std::string& cmdLine, DWORD* pdwPid, const char* pszCurDir = nullptr,
                    const char* pszEnv = nullptr);
// Waits for a started process; kills it after the timeout. Closes the handle.
ProcessResult FinishProcess(HANDLE hProcess, DWORD dwTimeoutMs);

// Builds an environment block from NAME=VALUE texts.
std::string MakeEnvironmentBlock(const std::vector<std::string>& vars);
// Our own environment as NAME=VALUE texts, less the names given (compared without case).
std::vector<std::string> CurrentEnvironment(const std::vector<std::string>& without = {});

// Names in a folder, without "." and "..", sorted.
std::vector<std::string> FolderEntries(const std::string& dir);

// Reads a whole file (also past MAX_PATH).
bool ReadFileBytes(const std::string& path, std::string* pContent);
bool WriteFileBytes(const std::string& path, const std::string& content);
bool FileExistsAt(const std::string& path);

// True when this process runs through a user-mode emulator (scripts/emulate32.sh sets
// CORVALE_32BIT_EMULATED=1 for a 32-bit run on a kernel that refuses 32-bit code).
bool RunsEmulated();
// How many times slower than a real processor this process runs its own work: 1, or under the
// emulator about 5 (measured: a program start 0.84 s against 0.15 s, a Refresh of Disk 6 to 8 s
// against 1.0 to 1.5 s). Bounds on the program's own time are stretched by it; bounds set by
// the program (its 4-second wait for the drives) are not.
DWORD EmulatorSlowdown();
// The factor on a test's limits for the program's own time: CORVALE_TEST_TIME_SCALE (which
// the suite sets for a slow route, and anyone may set for a loaded machine), never less than
// EmulatorSlowdown().
DWORD TimeScale();

// A file of the hanging volume that tests/drives/start.sh made for drive cLetter in this
// prefix: its log of calls (".hanging-log") or the file that makes it answer (".answer").
std::string HangingVolumeFile(char cLetter, const char* pszSuffix);
// The number of lines in a hanging volume's log.
size_t LogLineCount(const std::string& logPath);
// The lines of a hanging volume's log from line iFrom on that Corvale.exe's threads made.
std::vector<std::string> CorvaleCalls(const std::string& logPath, size_t iFrom = 0);
// While it lives, the hanging volumes of the given drive letters answer every call at once.
struct HangingVolumesAnswer {
    std::vector<std::string> paths;
    explicit HangingVolumesAnswer(const std::string& letters);
    ~HangingVolumesAnswer();
};

// The lines of several groups, one after the other.
std::vector<std::string> JoinLines(std::initializer_list<std::vector<std::string>> parts);

// Splits CR LF text into lines (the last CR LF ends the last line).
std::vector<std::string> SplitCrLfLines(const std::string& text);

// The lines of one category block of a report file: from the line after its header up to,
// not including, the separator that closes it. Empty when the header is missing.
std::vector<std::string> ReportCategoryLines(const std::string& report, const std::string& name);

// Runs Corvale.exe in report mode with reportPath as its command-line text, in curDir, and
// reads the file into *pContent when the run ended with exit code 0 (a relative reportPath
// is read from curDir, where the program wrote it).
ProcessResult RunReport(const std::string& reportPath, const std::string& curDir,
                        std::string* pContent, const char* pszEnv = nullptr);

// Checks the frame of a whole report file: seven separators, the six headers in order, each
// followed by an empty line, every line ended by CR LF.
void ExpectReportFrame(const std::string& content);

// Checks the block skeleton of one category: its header lines (those that begin with "-"),
// in order, as the report is laid out. The same for a report file's category block and for
// the report pane.
::testing::AssertionResult HasBlockHeaders(const std::string& category,
                                           const std::vector<std::string>& lines);

// Waits for a top-level window of the process with the given title (null: any title).
HWND WaitForProcessWindow(DWORD dwPid, const char* pszTitle, DWORD dwTimeoutMs = 20000);

// Reads another process's window text and list box items. Sent as Unicode, then converted:
// ANSI messages across processes come back as UTF-16 under Wine.
std::string RemoteWindowText(HWND hWnd);
std::vector<std::string> RemoteListBoxItems(HWND hList);

// A hidden top-level window with one list box child, for in-process list box tests.
struct TestListBox {
    HWND hParent;
    HWND hList;
    explicit TestListBox(DWORD dwStyle = LBS_NOTIFY | WS_VSCROLL | LBS_NOINTEGRALHEIGHT);
    ~TestListBox();
    TestListBox(const TestListBox&) = delete;
    TestListBox& operator=(const TestListBox&) = delete;
};
std::vector<std::string> ListBoxItems(HWND hList);

// Child modes: a test program started with "--child NAME" runs the registered routine
// instead of the tests and exits with its result.
void RegisterChild(const char* pszName, int (*pfnChild)());
struct ChildRegistration {
    ChildRegistration(const char* pszName, int (*pfnChild)()) { RegisterChild(pszName, pfnChild); }
};
#define TEST_CHILD(name)                                                   \
    static int Child_##name();                                             \
    static ChildRegistration ChildRegistration_##name(#name, Child_##name); \
    static int Child_##name()

// Command line that starts this test program in a child mode.
std::string ChildCommandLine(const char* pszName);
int RunChildIfAsked(int argc, char** argv, bool* pbRan);

// A small volume that tests/e2e/small-volumes.sh mounted under the build tree ("full-volume"
// or "no-new-files"), emptied for the test; "" when it is not mounted there, and the test
// must then fail rather than pass without it.
std::string SmallVolume(const char* pszName);
// Fills the volume that holds dir with the file dir\filler until not one more byte fits;
// true when the volume then has no free byte left.
bool FillVolume(const std::string& dir, const std::string& filler);
