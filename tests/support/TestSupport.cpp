// Shared helpers for the test programs.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctype.h>
#include <map>
#include <stdlib.h>
#include <string.h>

// Starts programs under a time limit, handles their files and folders, reads their windows and
// checks the reports they write. A run passes from StartProcess to FinishProcess, which owns the
// handle from then on; RunReport adds the command line before that and the reading of the report
// after it. Report checks split the text into lines first and then look for separators and
// headers. The state kept between calls is the table of child routines, which must be filled
// before RunChildIfAsked looks a name up. Paths are built from the test program's own folder, and
// environment variables adjust names, program and time limits.
std::string ExeDir()
{
    char szPath[MAX_PATH * 2] = "";
    // One byte less than the buffer is offered, so the zero at its end survives even when a long
    // path is cut off.
    GetModuleFileNameA(NULL, szPath, sizeof(szPath) - 1);
    char* pszSlash = strrchr(szPath, '\\');
    // The cut takes the backslash too, so callers add their own: C:\b\t.exe gives C:\b.
    if (pszSlash != NULL)
        *pszSlash = '\0';
    return szPath;
}

// CORVALE_EXE names another build of the program to run, such as the stripped release that
// ships; otherwise the one built beside the tests.
std::string CorvalePath()
{
    char szPath[MAX_PATH * 2] = "";
    DWORD dwLen = GetEnvironmentVariableA("CORVALE_EXE", szPath, sizeof(szPath));
    // The call returns 0 for an unset variable, the length without the terminator when the value
    // fits, and the size it needs when it does not. Only the middle case leaves a usable path in
    // the buffer, hence both bounds.
    if (dwLen > 0 && dwLen < sizeof(szPath))
        return szPath;
    return ExeDir() + "\\Corvale.exe";
}

std::string CorvaleCommandLine(const std::string& text)
{
    // The quotes keep a program path with blanks in one piece. The text gets none, so a caller
    // whose argument has blanks must quote it itself.
    return "\"" + CorvalePath() + "\" " + text;
}

std::vector<std::string> JoinLines(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Empties the folder depth first, because RemoveDirectoryA takes only an empty one. Errors are
// passed over, so a folder that does not exist is no problem, and one with a file still in use
// stays behind with that file.
static void DeleteTree(const std::string& dir)
{
    WIN32_FIND_DATAA fd;
    HANDLE hFind = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            // Without this the recursion would go into the folder itself again and up into its
            // parent.
            if (name == "." || name == "..")
                continue;
            std::string path = dir + "\\" + name;
            // DeleteFileA refuses a read-only file, so the attribute goes first. The folder test
            // below uses the attributes the search returned and is not affected.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(hFind, &fd));
        // An open search keeps a hold on the folder, so it is closed before the folder is removed.
        FindClose(hFind);
    }
    RemoveDirectoryA(dir.c_str());
}

std::string CTestName()
{
    char szTest[128] = "";
    DWORD dwLen = GetEnvironmentVariableA("CORVALE_TEST_NAME", szTest, sizeof(szTest));
    // A value that does not fit counts as none, since the buffer then holds no usable name.
    return dwLen > 0 && dwLen < sizeof(szTest) ? szTest : "by-hand";
}

std::string MakeTempDir(const std::string& name)
{
    // One folder per CTest test: the same program runs in several tests at once (a build's
    // own and the shipped program, one drive set and another), and two runs in one folder
    // would empty or hold each other's files.
    std::string root = ExeDir() + "\\..\\test-tmp";
    // CreateDirectoryA makes one level at a time, so the parents are made from the top down. It
    // fails when the folder is already there, which is expected from the second call on and
    // ignored.
    CreateDirectoryA(root.c_str(), NULL);
    root += "\\" + CTestName();
    CreateDirectoryA(root.c_str(), NULL);
    char szFull[MAX_PATH * 2] = "";
    // Resolves the ".." so that the path also holds for a child started in another folder:
    // C:\b\bin\..\test-tmp\T\x becomes C:\b\test-tmp\T\x.
    GetFullPathNameA((root + "\\" + name).c_str(), sizeof(szFull), szFull, NULL);
    // What an earlier run left goes first; creating a folder that exists would keep its old files.
    DeleteTree(szFull);
    CreateDirectoryA(szFull, NULL);
    return szFull;
}

HANDLE StartProcess(const std::string& cmdLine, DWORD* pdwPid, const char* pszCurDir,
                    const char* pszEnv)
{
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof(si));
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof(pi));
    // CreateProcessA takes a writable command line, so it gets a copy that ends in a zero of its
    // own.
    std::vector<char> line(cmdLine.begin(), cmdLine.end());
    line.push_back('\0');
    // Handles are not inherited, so the child does not keep files or events of the test open. A
    // null pszEnv or pszCurDir passes our own environment or current folder on.
    if (!CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, (LPVOID)pszEnv, pszCurDir, &si,
                        &pi))
        return NULL;
    // Nobody needs the thread's handle. The process handle stays open for the caller, who normally
    // gives it to FinishProcess.
    CloseHandle(pi.hThread);
    if (pdwPid != NULL)
        *pdwPid = pi.dwProcessId;
    return pi.hProcess;
}

ProcessResult FinishProcess(HANDLE hProcess, DWORD dwTimeoutMs)
{
    // For a null handle the error is taken from GetLastError, so such a call must directly follow
    // the failed StartProcess, as in RunProcess. The exit code stays 0xFFFFFFFF unless the process
    // ends by itself in time.
    ProcessResult result = {hProcess != NULL, false, 0xFFFFFFFF,
                            hProcess != NULL ? 0 : GetLastError()};
    if (hProcess == NULL)
        return result;
    if (WaitForSingleObject(hProcess, dwTimeoutMs) == WAIT_OBJECT_0) {
        result.bFinished = true;
        GetExitCodeProcess(hProcess, &result.dwExitCode);
    } else {
        // Termination is only requested here, so the second wait gives the process up to five
        // seconds to be gone and let go of its files. The 99 is not reported: bFinished stays
        // false and tells the caller of the kill.
        TerminateProcess(hProcess, 99);
        WaitForSingleObject(hProcess, 5000);
    }
    CloseHandle(hProcess);
    return result;
}

ProcessResult RunProcess(const std::string& cmdLine, const char* pszCurDir, const char* pszEnv,
                         DWORD dwTimeoutMs)
{
    return FinishProcess(StartProcess(cmdLine, NULL, pszCurDir, pszEnv), dwTimeoutMs);
}

// The result has zeros inside it, so it must be passed on as a pointer to its data and not
// measured with strlen. "A=1" and "B=2" give A=1\0B=2\0\0, nine bytes. With no variables the
// string's own terminator supplies the second zero.
std::string MakeEnvironmentBlock(const std::vector<std::string>& vars)
{
    std::string block;
    for (const std::string& var : vars) {
        block += var;
        block += '\0';
    }
    block += '\0';
    return block;
}

std::vector<std::string> CurrentEnvironment(const std::vector<std::string>& without)
{
    std::vector<std::string> vars;
    char* pszBlock = GetEnvironmentStringsA();
    // Texts lie one behind the other, each with its zero, and an empty one ends the block; the
    // step is the length plus that zero.
    for (const char* p = pszBlock; *p != '\0'; p += strlen(p) + 1) {
        std::string var = p;
        // The search skips the first character because Windows keeps the current folder of a drive
        // in names that begin with "=": "=C:=C:\work" has the name "=C:". Searching from 0 would
        // give an empty name.
        size_t eq = var.find('=', 1);
        std::string name = var.substr(0, eq);
        bool bDrop = false;
        for (const std::string& w : without)
            if (_stricmp(w.c_str(), name.c_str()) == 0)
                bDrop = true;
        if (!bDrop)
            vars.push_back(var);
    }
    FreeEnvironmentStringsA(pszBlock);
    return vars;
}

std::vector<std::string> FolderEntries(const std::string& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = FindFirstFileA((dir + "\\*").c_str(), &fd);
    // A missing folder and an empty one give the same empty result; a caller that must tell them
    // apart has to check for itself.
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (strcmp(fd.cFileName, ".") != 0 && strcmp(fd.cFileName, "..") != 0)
            names.push_back(fd.cFileName);
    } while (FindNextFileA(hFind, &fd));
    FindClose(hFind);
    // The search returns names in the file system's order, which differs between systems, so tests
    // can compare only a sorted list.
    std::sort(names.begin(), names.end());
    return names;
}

bool ReadFileBytes(const std::string& path, std::string* pContent)
{
    pContent->clear();
    // Sharing for writing lets a test read a file that another process still has open for writing,
    // such as a log.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    // The second try widens the path byte by byte, which is right for ASCII paths only. The prefix
    // also turns off path clean-up, so the path has to be absolute, with backslashes and without
    // "..".
    if (h == INVALID_HANDLE_VALUE && path.size() >= MAX_PATH) {
        // Past MAX_PATH only the Unicode call with the long-path prefix opens files.
        std::wstring wide = L"\\\\?\\" + std::wstring(path.begin(), path.end());
        h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                        OPEN_EXISTING, 0, NULL);
    }
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char buf[65536];
    DWORD dwRead = 0;
    while (ReadFile(h, buf, sizeof(buf), &dwRead, NULL) && dwRead > 0)
        pContent->append(buf, dwRead);
    CloseHandle(h);
    return true;
}

bool WriteFileBytes(const std::string& path, const std::string& content)
{
    // An existing file is emptied first, and nobody else can open it until it is closed.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwWritten = 0;
    BOOL bOk = WriteFile(h, content.data(), (DWORD)content.size(), &dwWritten, NULL);
    CloseHandle(h);
    // A full volume can accept part of the bytes, so a short write counts as a failure too.
    return bOk && dwWritten == content.size();
}

bool FileExistsAt(const std::string& path)
{
    // Folders have attributes as well, so a folder at this path also gives true.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> SplitCrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        // Only the pair ends a line. A lone CR or LF stays inside its line, where
        // ExpectReportFrame finds it. "a\r\n\r\nb" gives "a", "" and "b"; with a CR LF after the b
        // the result is the same.
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> ReportCategoryLines(const std::string& report, const std::string& name)
{
    static const std::string separator(69, '-');
    std::vector<std::string> lines = SplitCrLfLines(report);
    std::vector<std::string> block;
    std::string header = "[" + name + " Information]";
    size_t i = 0;
    while (i < lines.size() && lines[i] != header)
        i++;
    // Starts behind the header. When that was not found, i is already lines.size() and goes one
    // past it, so the loop does not run and the block stays empty.
    for (i++; i < lines.size() && lines[i] != separator; i++)
        block.push_back(lines[i]);
    return block;
}

// Carries the question into the EnumWindows callback and the answer out again; hFound stays null
// when no window fits.
struct FindWindowQuery {
    DWORD dwPid;
    const char* pszTitle;
    HWND hFound;
};

// TRUE goes on to the next window, FALSE ends the enumeration at the first match.
static BOOL CALLBACK FindWindowOfProcess(HWND hWnd, LPARAM lParam)
{
    FindWindowQuery* pQuery = (FindWindowQuery*)lParam;
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hWnd, &dwPid);
    if (dwPid != pQuery->dwPid || !IsWindowVisible(hWnd))
        return TRUE;
    // The title is asked last, because it takes messages to the window: windows of other processes
    // are not disturbed, and none of them can hold us up.
    if (pQuery->pszTitle != NULL && RemoteWindowText(hWnd) != pQuery->pszTitle)
        return TRUE;
    pQuery->hFound = hWnd;
    return FALSE;
}

HWND WaitForProcessWindow(DWORD dwPid, const char* pszTitle, DWORD dwTimeoutMs)
{
    DWORD dwStart = GetTickCount();
    for (;;) {
        // Each pass begins with a fresh query and looks before it checks the time, so even a
        // timeout of 0 gets one full look.
        FindWindowQuery query = {dwPid, pszTitle, NULL};
        EnumWindows(FindWindowOfProcess, (LPARAM)&query);
        if (query.hFound != NULL)
            return query.hFound;
        // The unsigned difference stays right when the tick count wraps around to 0.
        if (GetTickCount() - dwStart > dwTimeoutMs)
            return NULL;
        Sleep(20);
    }
}

static std::string ToAnsi(const wchar_t* pwsz, int iLen)
{
    // Also turns the negative error results of list box messages into an empty text.
    if (iLen <= 0)
        return std::string();
    // The first call only measures, as one UTF-16 unit may need more than one byte. With the
    // length given, no terminator is counted or written.
    int iBytes = WideCharToMultiByte(CP_ACP, 0, pwsz, iLen, NULL, 0, NULL, NULL);
    std::string text((size_t)iBytes, '\0');
    WideCharToMultiByte(CP_ACP, 0, pwsz, iLen, &text[0], iBytes, NULL, NULL);
    return text;
}

std::string RemoteWindowText(HWND hWnd)
{
    int iLen = (int)SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0);
    // WM_GETTEXT counts the terminator in the room it is given but not in what it returns. A title
    // that grows between the two messages is cut off, not written past the buffer.
    std::vector<wchar_t> buf((size_t)iLen + 1, L'\0');
    int iGot = (int)SendMessageW(hWnd, WM_GETTEXT, (WPARAM)buf.size(), (LPARAM)buf.data());
    return ToAnsi(buf.data(), iGot);
}

std::vector<std::string> RemoteListBoxItems(HWND hList)
{
    // The other program goes on between our messages: it may refill the list after we asked
    // an item's length and before we ask its text, and LB_GETTEXT writes the whole text
    // whatever room we have. So the room is far more than any line the program writes, and a
    // text longer than the length asked just before, or a count that changed meanwhile, means
    // the list moved under us: it is read again.
    const size_t cchRoom = 32768;
    std::vector<wchar_t> buf(cchRoom + 1, L'\0');
    std::vector<std::string> items;
    for (int iTry = 0; iTry < 20; iTry++) {
        items.clear();
        bool bMoved = false;
        int iCount = (int)SendMessageW(hList, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < iCount && !bMoved; i++) {
            int iLen = (int)SendMessageW(hList, LB_GETTEXTLEN, (WPARAM)i, 0);
            // An item that is gone, or longer than the room, is not fetched at all; the error
            // value then marks the list as moved.
            int iGot = iLen < 0 || (size_t)iLen > cchRoom
                           ? LB_ERR
                           : (int)SendMessageW(hList, LB_GETTEXT, (WPARAM)i, (LPARAM)buf.data());
            bMoved = iGot < 0 || iGot != iLen;
            items.push_back(ToAnsi(buf.data(), iGot));
        }
        // The count is asked again because items added behind the last one read would not show in
        // any length. A list that passes both checks is returned; otherwise the next try starts
        // from nothing.
        if (!bMoved && (int)SendMessageW(hList, LB_GETCOUNT, 0, 0) == iCount)
            return items;
        Sleep(20);
    }
    // After 20 tries, with 20 ms between them, the test is marked as failed but goes on with the
    // last reading, which may be incomplete.
    ADD_FAILURE() << "the list kept changing while it was read";
    return items;
}

TestListBox::TestListBox(DWORD dwStyle)
{
    hParent = CreateWindowExA(0, "STATIC", "list box test", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                              NULL, NULL, GetModuleHandleA(NULL), NULL);
    // The list's own visible style does not bring it on screen, because the parent is never shown.
    hList = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | dwStyle, 0, 0, 300, 200,
                            hParent, NULL, GetModuleHandleA(NULL), NULL);
}

TestListBox::~TestListBox()
{
    // Destroying the parent destroys the list box with it.
    DestroyWindow(hParent);
}

std::vector<std::string> ListBoxItems(HWND hList)
{
    std::vector<std::string> items;
    int iCount = (int)SendMessageA(hList, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < iCount; i++) {
        int iLen = (int)SendMessageA(hList, LB_GETTEXTLEN, (WPARAM)i, 0);
        // LB_GETTEXT also writes a terminator, so the text gets one byte more than the length and
        // is then cut to what was returned. An item that fails becomes an empty text, which keeps
        // the positions of the others.
        std::string text((size_t)(iLen < 0 ? 0 : iLen) + 1, '\0');
        int iGot = (int)SendMessageA(hList, LB_GETTEXT, (WPARAM)i, (LPARAM)&text[0]);
        text.resize(iGot < 0 ? 0 : (size_t)iGot);
        items.push_back(text);
    }
    return items;
}

static std::map<std::string, int (*)()>& Children()
{
    // Created at the first call, so that registrations run by static objects in other source files
    // find it ready, whatever order those files are initialised in.
    static std::map<std::string, int (*)()> children;
    return children;
}

void RegisterChild(const char* pszName, int (*pfnChild)())
{
    // A name registered twice keeps the later routine.
    Children()[pszName] = pfnChild;
}

std::string ChildCommandLine(const char* pszName)
{
    char szPath[MAX_PATH * 2] = "";
    GetModuleFileNameA(NULL, szPath, sizeof(szPath) - 1);
    // The order matches what RunChildIfAsked reads: "--child" as the first argument, the name as
    // the second. The name is not quoted, so it must have no blanks.
    return std::string("\"") + szPath + "\" --child " + pszName;
}

int RunChildIfAsked(int argc, char** argv, bool* pbRan)
{
    *pbRan = false;
    if (argc < 3 || strcmp(argv[1], "--child") != 0)
        return 0;
    auto it = Children().find(argv[2]);
    *pbRan = true;
    // An unknown name still counts as run: the process ends with 200 instead of running the whole
    // test suite inside a test.
    if (it == Children().end())
        return 200;
    return it->second();
}

// In report order: ExpectReportFrame takes name c for the block between separators c and c + 1.
static const char* const CategoryNames[] = {"General", "BIOS", "Socket",
                                            "Environment", "Disk", "Miscellaneous"};

void ExpectReportFrame(const std::string& content)
{
    ASSERT_GE(content.size(), 2u);
    EXPECT_EQ("\r\n", content.substr(content.size() - 2)) << "the file ends with CR LF";
    std::vector<std::string> lines = SplitCrLfLines(content);
    std::vector<size_t> separators;
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_EQ(std::string::npos, lines[i].find_first_of("\r\n")) << "line " << i;
        if (lines[i] == std::string(69, '-'))
            separators.push_back(i);
    }
    // Six blocks share their borders, which makes seven separators. This has to stop the function,
    // since the loop below reads up to separators[6]. An ASSERT leaves only this function; the
    // calling test goes on.
    ASSERT_EQ(7u, separators.size());
    EXPECT_EQ(0u, separators.front());
    EXPECT_EQ(lines.size() - 1, separators.back());
    for (size_t c = 0; c < 6; c++) {
        size_t iHeader = separators[c] + 1;
        ASSERT_LT(iHeader + 1, lines.size());
        EXPECT_EQ(std::string("[") + CategoryNames[c] + " Information]", lines[iHeader]);
        EXPECT_EQ("", lines[iHeader + 1]);
        // Every category block ends with the empty line after its last section.
        if (separators[c + 1] - separators[c] > 3) {
            // A distance of 3 is a block of just header and empty line, with nothing to close.
            // With separators at 0 and 10, the header is at 1, its empty line at 2 and the closing
            // empty line at 9.
            EXPECT_EQ("", lines[separators[c + 1] - 1]) << CategoryNames[c];
        }
    }
}

// The header lines of every category, in report order, as the report lays them out. A "*"
// stands for any text (a host name); the Disk category's headers are its drive lines.
static const struct {
    const char* pszCategory;
    // Compared character by character, so the blanks at the end of some texts count.
    std::vector<std::string> headers;
} BLOCK_HEADERS[] = {
    {"General",
     {"- OS Version :", "- Processor :", "- Windows Network :", "- Memory Information :"}},
    {"BIOS", {"- System BIOS : ", "- Video BIOS :"}},
    {"Socket",
     {"- Windows Socket Information : ", "-Local Host * Info :", "-Local Machine * Info :"}},
    {"Environment", {"- Boot Type : ", "- Command :", "- Directory :"}},
    {"Miscellaneous",
     {"- Display Information : ", "- Mouse Information : ", "- Mouse Metrics : "}},
};

// One drive line for every letter in use here, in letter order.
static std::vector<std::string> DriveHeaders()
{
    static const char* const SUFFIXES[] = {
        " (The drive type cannot be determined)", "", " (Removable Media)", " (Fixed Disk)",
        " (Network Drive)", " (CD-ROM Drive)", " (RAM disk)"};
    std::vector<std::string> headers;
    for (char c = 'A'; c <= 'Z'; c++) {
        char szRoot[] = {c, ':', '\\', '\0'};
        UINT uType = GetDriveTypeA(szRoot);
        if (uType != DRIVE_NO_ROOT_DIR) {
            headers.push_back(std::string("-Drive: ") + szRoot +
                              (uType < 7 ? SUFFIXES[uType] : ""));
        }
    }
    return headers;
}

static bool MatchesHeader(const std::string& pattern, const std::string& line)
{
    size_t star = pattern.find('*');
    if (star == std::string::npos)
        return pattern == line;
    std::string head = pattern.substr(0, star), tail = pattern.substr(star + 1);
    // The star must stand for at least one character. "-Local Host * Info :" has 12 characters
    // before it and 7 after, so a line needs 20 or more. The length test comes first because it
    // also keeps the start of the tail from going below zero.
    return line.size() > head.size() + tail.size() && line.compare(0, head.size(), head) == 0 &&
           line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

::testing::AssertionResult HasBlockHeaders(const std::string& category,
                                           const std::vector<std::string>& lines)
{
    std::vector<std::string> expected;
    if (category == "Disk")
        expected = DriveHeaders();
    // The table has no Disk entry, so the drive lines set above are not overwritten.
    for (const auto& block : BLOCK_HEADERS)
        if (category == block.pszCategory)
            expected = block.headers;
    std::vector<std::string> seen;
    for (const std::string& line : lines)
        if (!line.empty() && line[0] == '-')
            seen.push_back(line);
    bool bSame = expected.size() == seen.size();
    // Runs only when the counts agree, which keeps both indexes in range, and stops at the first
    // difference.
    for (size_t i = 0; bSame && i < seen.size(); i++)
        bSame = MatchesHeader(expected[i], seen[i]);
    // An unknown category expects nothing and therefore fails, even when no header was seen; a
    // misspelt name cannot pass.
    if (bSame && !expected.empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << category << ": block headers\n  expected:";
    for (const std::string& header : expected)
        failure << "\n    [" << header << "]";
    failure << "\n  seen:";
    for (const std::string& header : seen)
        failure << "\n    [" << header << "]";
    return failure;
}

ProcessResult RunReport(const std::string& reportPath, const std::string& curDir,
                        std::string* pContent, const char* pszEnv)
{
    // Emptied before the run, so after a failed one the caller does not see an earlier report.
    pContent->clear();
    ProcessResult result = RunProcess(CorvaleCommandLine(reportPath), curDir.c_str(), pszEnv);
    // "C:\r.txt" and "\r.txt" are taken as they are, while "r.txt" is looked up in curDir. A text
    // of fewer than two characters counts as relative, and testing that first keeps the index in
    // range.
    bool bRelative = reportPath.size() < 2 || (reportPath[1] != ':' && reportPath[0] != '\\');
    if (result.bFinished && result.dwExitCode == 0)
        ReadFileBytes(bRelative ? curDir + "\\" + reportPath : reportPath, pContent);
    return result;
}

std::string SmallVolume(const char* pszName)
{
    char szPath[MAX_PATH] = "";
    std::string volume = ExeDir() + "\\..\\volumes\\" + pszName;
    // A result as large as the buffer or larger means that the path did not fit.
    if (GetFullPathNameA(volume.c_str(), sizeof(szPath), szPath, NULL) >= sizeof(szPath))
        return "";
    // The mount is tiny; the folder under it, were nothing mounted, is on the build disk.
    ULARGE_INTEGER total;
    // More than 65,536 bytes in total means that the path leads to an ordinary disk; returning
    // here keeps the deletion below away from it.
    if (!GetDiskFreeSpaceExA(szPath, NULL, &total, NULL) || total.QuadPart > 64 * 1024)
        return "";
    for (const std::string& name : FolderEntries(szPath)) {
        std::string path = std::string(szPath) + "\\" + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
    // Only files are deleted, so a folder or a file that would not go makes the volume unusable
    // for the test.
    return FolderEntries(szPath).empty() ? szPath : "";
}

bool FillVolume(const std::string& dir, const std::string& filler)
{
    HANDLE h = CreateFileA((dir + "\\" + filler).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                           0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // Whole blocks first, then single bytes into whatever is left of the last one.
    std::string block(4096, 'f');
    // With 10,000 bytes free, and a block that does not fit refused as a whole, two blocks take
    // 8,192 and single bytes the other 1,808. Single bytes alone would need far more calls.
    for (DWORD dwSize : {4096u, 1u}) {
        DWORD dwWritten = 0;
        while (WriteFile(h, block.data(), dwSize, &dwWritten, NULL) && dwWritten == dwSize)
            dwWritten = 0;
    }
    CloseHandle(h);
    ULARGE_INTEGER free;
    // Asks the volume itself, since a write can also fail for reasons other than lack of room.
    return GetDiskFreeSpaceExA(dir.c_str(), NULL, NULL, &free) && free.QuadPart == 0;
}

// A file of the hanging volume that tests/drives/start.sh made for drive cLetter in this
// prefix: its log of calls (".hanging-log") or the file that makes it answer (".answer").
std::string HangingVolumeFile(char cLetter, const char* pszSuffix)
{
    char szPrefix[MAX_PATH] = "";
    GetEnvironmentVariableA("WINEPREFIX", szPrefix, sizeof(szPrefix));
    // WINEPREFIX is a Unix path, which Wine reaches through drive Z:. With /w as the prefix, drive
    // H and ".answer" give Z:\w\test-drives\h.answer.
    std::string path = std::string("Z:") + szPrefix + "/test-drives/" +
                       (char)tolower((unsigned char)cLetter) + pszSuffix;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The hanging volume's log lines of calls that Corvale's threads made, from line iFrom on.
std::vector<std::string> CorvaleCalls(const std::string& logPath, size_t iFrom)
{
    std::string log;
    ReadFileBytes(logPath, &log);
    std::vector<std::string> calls;
    size_t iLine = 0, start = 0;
    // A last line without its line feed is left out, as it may still be being written.
    // LogLineCount counts the same way, so its result can serve as iFrom to see only later calls.
    for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = log.substr(start, end - start);
        // The count goes up for each line, whoever made the call, because iFrom is a position in
        // the log and not among the matches.
        if (iLine++ >= iFrom && line.find(" from Corvale.exe ") != std::string::npos)
            calls.push_back(line);
    }
    return calls;
}

size_t LogLineCount(const std::string& logPath)
{
    std::string log;
    ReadFileBytes(logPath, &log);
    return (size_t)std::count(log.begin(), log.end(), '\n');
}

HangingVolumesAnswer::HangingVolumesAnswer(const std::string& letters)
{
    for (char cLetter : letters) {
        // The paths are kept so that the destructor deletes the same files, after which the
        // volumes hang again.
        paths.push_back(HangingVolumeFile(cLetter, ".answer"));
        WriteFileBytes(paths.back(), "");
    }
}

HangingVolumesAnswer::~HangingVolumesAnswer()
{
    for (const std::string& path : paths)
        DeleteFileA(path.c_str());
}

bool RunsEmulated()
{
    char szValue[8] = "";
    return GetEnvironmentVariableA("CORVALE_32BIT_EMULATED", szValue, sizeof(szValue)) != 0 &&
           strcmp(szValue, "1") == 0;
}

DWORD EmulatorSlowdown()
{
    return RunsEmulated() ? 5 : 1;
}

DWORD TimeScale()
{
    char szValue[16] = "";
    DWORD dwScale = 1;
    // Text that is not a number reads as 0 and, like 1 or less, leaves the scale at 1.
    if (GetEnvironmentVariableA("CORVALE_TEST_TIME_SCALE", szValue, sizeof(szValue)) != 0 &&
        atoi(szValue) > 1)
        dwScale = (DWORD)atoi(szValue);
    // The larger factor wins; they are not multiplied. Under the emulator a setting of 3 gives 5
    // and a setting of 8 gives 8.
    return dwScale > EmulatorSlowdown() ? dwScale : EmulatorSlowdown();
}
