// Window mode end to end: the real Corvale.exe started without a file name, its window found
// and used with real mouse clicks and key strokes (SendInput), the report pane read from
// outside, and the way it ends seen in its exit code.
#include "Disk.h"
#include "TestSupport.h"
#include "Vextal_Clipboard.h"
#include "WindowDriver.h"
#include "resource.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <algorithm>
#include <memory>
#include <string.h>

namespace {

const char* const Categories[] = {"General", "BIOS", "Socket", "Environment", "Disk", "Miscellaneous"};

struct VisibleWindowQuery {
    DWORD dwPid;
    const char* pszClass;
    const char* pszTitle;
    HWND hFound;
};

BOOL CALLBACK MatchVisibleWindow(HWND hWnd, LPARAM lParam)
{
    VisibleWindowQuery* q = (VisibleWindowQuery*)lParam;
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hWnd, &dwPid);
    char szClass[64] = "";
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    if (dwPid == q->dwPid && IsWindowVisible(hWnd) && strcmp(szClass, q->pszClass) == 0 &&
        (q->pszTitle == nullptr || RemoteWindowText(hWnd) == q->pszTitle)) {
        q->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of another process by class and title (null: any title).
HWND WaitForWindowOf(DWORD dwPid, const char* pszClass, const char* pszTitle,
                     DWORD dwTimeoutMs = DefaultWaitMs())
{
    HWND hFound = NULL;
    WaitUntil(
        [&]() {
            VisibleWindowQuery q = {dwPid, pszClass, pszTitle, NULL};
            EnumWindows(MatchVisibleWindow, (LPARAM)&q);
            hFound = q.hFound;
            return hFound != NULL;
        },
        dwTimeoutMs);
    return hFound;
}

POINT CenterOf(HWND hWnd)
{
    RECT rc;
    GetWindowRect(hWnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

const wchar_t MARKER[] = L"-- marker --";

// Corvale.exe in window mode, in a current folder of its own.
class RunningCorvale {
public:
    std::string dir;
    HANDLE hProcess = NULL;
    DWORD dwPid = 0;
    HWND hMain = NULL, hCategories = NULL, hPane = NULL;

    // bWaitForGeneral false: the test begins once the window is there, with General still
    // being gathered.
    RunningCorvale(const std::string& name, const std::string& tail = "",
                   const char* pszEnv = nullptr, bool bWaitForGeneral = true)
    {
        dir = MakeTempDir("e2e-" + name);
        hProcess = StartProcess("\"" + CorvalePath() + "\"" + tail, &dwPid, dir.c_str(), pszEnv);
        if (hProcess == NULL)
            return;
        hMain = WaitForWindowOf(dwPid, "#32770", "Corvale", 20000);
        hCategories = GetDlgItem(hMain, IDC_CATEGORYLIST);
        hPane = GetDlgItem(hMain, IDC_REPORTLIST);
        // The window comes up before General is in: a test begins once it is shown.
        if (hMain != NULL && bWaitForGeneral)
            WaitUntil([&]() { return !Pane().empty(); }, 20000 * TimeScale());
    }
    ~RunningCorvale()
    {
        if (hProcess != NULL)
            FinishProcess(hProcess, 0);  // kills it if a test left it running
    }
    // Waits for the program to end by itself.
    ProcessResult Finish(DWORD dwTimeoutMs = 10000)
    {
        ProcessResult result = FinishProcess(hProcess, dwTimeoutMs);
        hProcess = NULL;
        return result;
    }

    std::vector<std::string> Pane() { return RemoteListBoxItems(hPane); }
    int Selected() { return (int)SendMessageW(hCategories, LB_GETCURSEL, 0, 0); }
    HWND Focused()
    {
        GUITHREADINFO info;
        ZeroMemory(&info, sizeof(info));
        info.cbSize = sizeof(info);
        return GetGUIThreadInfo(GetWindowThreadProcessId(hMain, NULL), &info) ? info.hwndFocus : NULL;
    }
    void AddMarker() { SendMessageW(hPane, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)MARKER); }
    bool HasMarker()
    {
        std::vector<std::string> pane = Pane();
        return !pane.empty() && pane.back() == "-- marker --";
    }

    // A real click on a category; waits until the pane shows other lines. It shows the lines
    // it had meanwhile: a category comes into the pane whole, once it has been gathered.
    bool ClickCategory(int iItem)
    {
        std::vector<std::string> before = Pane();
        LeftClickAt(ListItemCenter(hCategories, iItem));
        return WaitUntil([&]() {
            std::vector<std::string> now = Pane();
            return Selected() == iItem && !now.empty() && now != before;
        });
    }

    // Opens the menu bar's first menu (File) with a click and waits for its drop-down, which
    // goes to *phDropDown when asked.
    bool OpenFileMenu(HWND* phDropDown = nullptr)
    {
        POINT pt;
        if (!FindHitTestEdge(hMain, HTMENU, &pt))
            return false;
        pt.x += 12;
        pt.y += GetSystemMetrics(SM_CYMENU) / 2;
        LeftClickAt(pt);
        HWND hDropDown = WaitForWindowOf(dwPid, "#32768", nullptr, 5000);
        if (phDropDown != nullptr)
            *phDropDown = hDropDown;
        return hDropDown != NULL;
    }

    // A visible menu of the program: a drop-down or the system menu.
    bool MenuShown() { return WaitForWindowOf(dwPid, "#32768", nullptr, 0) != NULL; }

    // A message box of the program (the main window has the same caption: the box is the
    // one with a text static); null when none comes in time.
    HWND WaitForMessageBox(DWORD dwTimeoutMs = 10000)
    {
        HWND hBox = NULL;
        WaitUntil(
            [&]() {
                HWND h = WaitForWindowOf(dwPid, "#32770", "Corvale", 100);
                hBox = h != hMain ? h : NULL;
                return hBox != NULL && GetDlgItem(hBox, 0xFFFF) != NULL;
            },
            dwTimeoutMs);
        return hBox;
    }
};

// Ctrl and Shift held down, C pressed, both let go.
void PressCtrlShiftC()
{
    WORD order[6] = {VK_CONTROL, VK_SHIFT, 'C', 'C', VK_SHIFT, VK_CONTROL};
    INPUT keys[6];
    ZeroMemory(keys, sizeof(keys));
    for (int i = 0; i < 6; i++) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = order[i];
        keys[i].ki.wScan = (WORD)MapVirtualKeyA(order[i], MAPVK_VK_TO_VSC);
        keys[i].ki.dwFlags = i >= 3 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(6, keys, sizeof(INPUT));
}

// A right-button click at a screen point.
void RightClickAt(POINT pt)
{
    MoveMouseTo(pt);
    WaitUntil([&]() {
        POINT now;
        return GetCursorPos(&now) && now.x == pt.x && now.y == pt.y;
    }, 1000);
    INPUT input[2];
    ZeroMemory(input, sizeof(input));
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, input, sizeof(INPUT));
}

// The clipboard as another program sees it. The tests' own window owns what they put there
// (with no owner, SetClipboardData would refuse).
class ClipboardReader {
public:
    ClipboardReader() { hOwner = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL); }
    ~ClipboardReader() { DestroyWindow(hOwner); }

    // Opens it, trying again while the program under test holds it for its moment.
    bool Open()
    {
        return WaitUntil([&]() { return OpenClipboard(hOwner) != FALSE; }, 5000);
    }

    // Puts a text no copy makes, so that a copy shows as a change.
    bool PutSentinel()
    {
        if (!Open())
            return false;
        EmptyClipboard();
        HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE, strlen(SENTINEL) + 1);
        memcpy(GlobalLock(hMem), SENTINEL, strlen(SENTINEL) + 1);
        GlobalUnlock(hMem);
        bool bPut = SetClipboardData(CF_TEXT, hMem) != NULL;
        CloseClipboard();
        return bPut;
    }

    // The CF_TEXT bytes up to the terminator, and CF_LOCALE (0 when there is none).
    bool Read(std::string* pText, LCID* pLocale)
    {
        if (!Open())
            return false;
        HANDLE hText = GetClipboardData(CF_TEXT);
        const char* p = hText != NULL ? (const char*)GlobalLock(hText) : nullptr;
        if (p != nullptr) {
            *pText = p;
            GlobalUnlock(hText);
        }
        *pLocale = 0;
        HANDLE hLocale = GetClipboardData(CF_LOCALE);
        const LCID* pl = hLocale != NULL ? (const LCID*)GlobalLock(hLocale) : nullptr;
        if (pl != nullptr) {
            *pLocale = *pl;
            GlobalUnlock(hLocale);
        }
        CloseClipboard();
        return p != nullptr;
    }

    // Waits until the clipboard holds something other than the sentinel.
    bool WaitForCopy(std::string* pText, LCID* pLocale, DWORD dwTimeoutMs = 20000)
    {
        return WaitUntil([&]() { return Read(pText, pLocale) && *pText != SENTINEL; },
                         dwTimeoutMs);
    }

    static constexpr const char* SENTINEL = "-- not copied --";
    HWND hOwner;
};

// Report mode's whole file, with the lines that could not be compared: those that changed
// between a run before and a run after between(), and the live figures (free and used memory,
// the drives' sizes), which move both ways between any two looks.
// pszEnv: the environment block report mode runs with, null for ours.
CategoryLines ReportFileAround(const std::string& dir, const std::function<void()>& between,
                               const char* pszEnv = nullptr)
{
    std::string before, after;
    RunReport(dir + "\\whole-before.txt", dir, &before, pszEnv);
    between();
    RunReport(dir + "\\whole-after.txt", dir, &after, pszEnv);
    CategoryLines result;
    result.lines = SplitCrLfLines(before);
    std::vector<std::string> second = SplitCrLfLines(after);
    result.bSameCount = second.size() == result.lines.size();
    for (size_t i = 0; i < result.lines.size(); i++) {
        const std::string& line = result.lines[i];
        bool bLive = line.find("Memory:") != std::string::npos || line.rfind("\t\t Bytes ", 0) == 0;
        result.unstable.push_back(bLive || i >= second.size() || second[i] != line);
    }
    return result;
}

}  // namespace

TEST(WindowModeEndToEnd, NoTextOrOnlyBlanksAfterTheNameOpensTheWindow)
{
    struct Case {
        const char* pszName;
        const char* pszTail;
    } cases[] = {{"nothing", ""}, {"blanks", "   "}, {"blanks and tabs", " \t \t "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        RunningCorvale corvale("open", c.pszTail);
        ASSERT_NE(nullptr, corvale.hMain) << "no main window";
        EXPECT_EQ(0, corvale.Selected());
        EXPECT_FALSE(corvale.Pane().empty()) << "General shown at once";
        RECT rc;
        GetWindowRect(corvale.hMain, &rc);
        EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2, rc.left) << "centred";
        EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top) - GetSystemMetrics(SM_CYCAPTION)) / 2,
                  rc.top);
        PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
        ProcessResult result = corvale.Finish();
        EXPECT_TRUE(result.bFinished);
        EXPECT_EQ(0u, result.dwExitCode);
        EXPECT_TRUE(FileExistsAt(corvale.dir)) << "and no report file was written:";
        WIN32_FIND_DATAA fd;
        HANDLE hFind = FindFirstFileA((corvale.dir + "\\*.*").c_str(), &fd);
        int iFiles = 0;
        if (hFind != INVALID_HANDLE_VALUE) {
            do
                iFiles += fd.cFileName[0] != '.';
            while (FindNextFileA(hFind, &fd));
            FindClose(hFind);
        }
        EXPECT_EQ(0, iFiles);
    }
}

// "/?" and "-?" answer with how to run the program: a message box titled with its name,
// no main window, no file; exit code 0 once the box is closed, however it is closed.
TEST(WindowModeEndToEnd, QuestionMarkShowsHowToRunIt)
{
    struct Case {
        const char* pszName;
        const char* pszTail;
        std::function<void(HWND)> close;
    } cases[] = {
        {"/?, OK clicked", " /?", [](HWND hBox) { LeftClickAt(CenterOf(GetDlgItem(hBox, IDOK))); }},
        {"-?, Enter pressed", " -?",
         [](HWND hBox) {
             if (BringToFront(hBox))
                 PressKey(VK_RETURN);
         }},
        {"/? and blanks, closed by another program", " /? \t ",
         [](HWND hBox) { SendMessageA(hBox, WM_CLOSE, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string dir = MakeTempDir("usage");
        DWORD dwPid = 0;
        HANDLE hProcess = StartProcess("\"" + CorvalePath() + "\"" + c.pszTail, &dwPid, dir.c_str());
        ASSERT_NE(nullptr, hProcess);
        HWND hBox = WaitForWindowOf(dwPid, "#32770", "Corvale", 20000 * EmulatorSlowdown());
        if (hBox == NULL)
            FinishProcess(hProcess, 0);
        ASSERT_NE(nullptr, hBox) << "no box titled Corvale";
        EXPECT_EQ(nullptr, GetDlgItem(hBox, IDC_CATEGORYLIST)) << "the main window, not a box";
        std::string text = RemoteWindowText(GetDlgItem(hBox, 0xFFFF));
        for (const char* pszPart :
             {"Corvale.exe\n", "opens the window", "Corvale.exe FILE\n", "whole report to FILE",
              "Exit codes:", "0   the report is in the file, or the window was closed",
              "1   the report could not be written", "README.md", CORVALE_WEB_ADDRESS})
            EXPECT_NE(std::string::npos, text.find(pszPart)) << "no \"" << pszPart << "\" in:\n" << text;
        EXPECT_NE(nullptr, GetDlgItem(hBox, IDOK));
        EXPECT_EQ(nullptr, GetDlgItem(hBox, IDCANCEL)) << "one button, OK";
        // Still there until it is closed: a box that went by itself would read as a crash.
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(hProcess, 0));
        c.close(hBox);
        ProcessResult result = FinishProcess(hProcess, 10000 * EmulatorSlowdown());
        EXPECT_TRUE(result.bFinished) << "still running after the box was closed";
        EXPECT_EQ(0u, result.dwExitCode);
        EXPECT_TRUE(FolderEntries(dir).empty()) << "a file was written";
    }
}

// The paths of the modules another process has loaded.
static std::vector<std::string> ModulesOf(HANDLE hProcess)
{
    HMODULE modules[512];
    DWORD cbNeeded = 0;
    std::vector<std::string> paths;
    if (!EnumProcessModules(hProcess, modules, sizeof(modules), &cbNeeded))
        return paths;
    for (DWORD i = 0; i < cbNeeded / sizeof(HMODULE) && i < 512; i++) {
        char szPath[MAX_PATH] = "";
        if (GetModuleFileNameExA(hProcess, modules[i], szPath, sizeof(szPath)))
            paths.push_back(szPath);
    }
    return paths;
}

TEST(WindowModeEndToEnd, TheWindowsControlsAreTheCommonControls6)
{
    // Only the window's own manifest asks for them (the process's does not): they are there
    // once the window is, taken from the side-by-side store, not the system folder's
    // comctl32.dll of version 5 or user32's own controls.
    RunningCorvale corvale("controls");
    ASSERT_NE(nullptr, corvale.hMain) << "no main window";
    std::vector<std::string> modules = ModulesOf(corvale.hProcess);
    ASSERT_FALSE(modules.empty()) << "cannot list the program's modules: " << GetLastError();
    std::string comctl;
    for (std::string path : modules) {
        std::transform(path.begin(), path.end(), path.begin(), ::tolower);
        if (path.size() >= 13 && path.compare(path.size() - 13, 13, "\\comctl32.dll") == 0)
            comctl = path;
    }
    EXPECT_NE(std::string::npos, comctl.find("\\winsxs\\")) << "comctl32.dll loaded: " << comctl;
    EXPECT_NE(std::string::npos, comctl.find("common-controls_6595b64144ccf1df_6.")) << comctl;
    PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, corvale.Finish().dwExitCode);
}

TEST(WindowModeEndToEnd, ClicksShowTheLinesReportModeWrites)
{
    RunningCorvale corvale("session");
    ASSERT_NE(nullptr, corvale.hMain);

    // Every category by a real click, the pane compared with report mode in the same folder.
    for (int i : {1, 2, 3, 4, 5, 0}) {
        SCOPED_TRACE(Categories[i]);
        std::vector<std::string> pane;
        bool bShown = false;
        CategoryLines report = ReportModeLines(corvale.dir, Categories[i], [&]() {
            bShown = corvale.ClickCategory(i);
            pane = corvale.Pane();
        });
        ASSERT_TRUE(bShown) << "the click showed nothing";
        // Free memory (General) and the used bytes of the build machine's disks (Disk) move
        // both ways while other programs run: those two are compared but for their digits.
        EXPECT_TRUE(PaneMatchesReport(pane, report, i == 0 || i == 4));
        EXPECT_TRUE(HasBlockHeaders(Categories[i], pane));
    }

    // A click on the shown category, then Tab: the key stroke comes after the click, so once
    // the focus has moved on to Refresh the click has been handled too.
    ASSERT_TRUE(BringToFront(corvale.hMain));
    corvale.AddMarker();
    LeftClickAt(ListItemCenter(corvale.hCategories, 0));
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitUntil([&]() { return corvale.Focused() == GetDlgItem(corvale.hMain, IDC_REFRESH); }))
        << "Tab moved nothing";
    EXPECT_TRUE(corvale.HasMarker()) << "a click on the shown category refilled the pane";

    // Esc and Enter leave it open; Enter presses the default button, Refresh.
    PressKey(VK_ESCAPE);
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitUntil([&]() { return !corvale.HasMarker(); })) << "Enter refreshed";
    EXPECT_TRUE(IsWindow(corvale.hMain));

    // Refresh by its button gathers the shown category (General) again.
    corvale.AddMarker();
    std::vector<std::string> pane;
    CategoryLines report = ReportModeLines(corvale.dir, "General", [&]() {
        LeftClickAt(CenterOf(GetDlgItem(corvale.hMain, IDC_REFRESH)));
        WaitUntil([&]() { return !corvale.HasMarker(); });
        pane = corvale.Pane();
    });
    EXPECT_TRUE(PaneMatchesReport(pane, report, true));
    EXPECT_EQ(0, corvale.Selected());

    LeftClickAt(CenterOf(GetDlgItem(corvale.hMain, IDC_CLOSE)));
    ProcessResult result = corvale.Finish();
    EXPECT_TRUE(result.bFinished) << "the Close button";
    EXPECT_EQ(0u, result.dwExitCode);
}

TEST(WindowModeEndToEnd, KeysShowEveryCategory)
{
    RunningCorvale corvale("keys");
    ASSERT_NE(nullptr, corvale.hMain);
    ASSERT_TRUE(BringToFront(corvale.hMain));
    ASSERT_EQ(corvale.hCategories, corvale.Focused()) << "the list has the focus at start";

    // Real key strokes into the category list, from General; each lands on another category,
    // whose lines the pane must then hold as report mode writes them.
    struct Step {
        const char* pszName;
        WORD wVk;
        int iExpected;
    } steps[] = {
        {"Down", VK_DOWN, 1},      {"End", VK_END, 5},        {"Up", VK_UP, 4},
        {"Home", VK_HOME, 0},      {"Page Down", VK_NEXT, 5}, {"Page Up", VK_PRIOR, 0},
        {"Right", VK_RIGHT, 1},    {"Left", VK_LEFT, 0},      {"letter S", 'S', 2},
        {"letter E", 'E', 3},      {"letter B", 'B', 1},      {"letter D", 'D', 4},
        {"letter M", 'M', 5},      {"letter G", 'G', 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pszName);
        std::vector<std::string> pane;
        bool bShown = false;
        CategoryLines report = ReportModeLines(corvale.dir, Categories[step.iExpected], [&]() {
            corvale.AddMarker();
            PressKey(step.wVk);
            // The pane is emptied first and filled once the category's facts are in.
            bShown = WaitUntil([&]() {
                if (corvale.Selected() != step.iExpected || corvale.HasMarker())
                    return false;
                pane = corvale.Pane();
                return !pane.empty();
            });
        });
        ASSERT_TRUE(bShown) << "selected " << corvale.Selected() << ", pane refilled "
                            << !corvale.HasMarker();
        // Free memory (General) and the used bytes of the disks (Disk) move meanwhile.
        EXPECT_TRUE(PaneMatchesReport(pane, report, step.iExpected == 0 || step.iExpected == 4));
    }

    PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, corvale.Finish().dwExitCode);
}

// Says which window had the keyboard when keys pressed for Corvale's window were not taken.
static void NoteKeysNotTaken(const char* pszKeys, int iTry, DWORD dwPid)
{
    HWND hFocus = GetForegroundWindow();
    DWORD dwPidFocus = 0;
    GetWindowThreadProcessId(hFocus, &dwPidFocus);
    char szClass[64] = "";
    GetClassNameA(hFocus, szClass, sizeof(szClass));
    printf("note: %s %d not taken (the foreground window: class %s, %s)\n", pszKeys, iTry,
           szClass, dwPidFocus == dwPid ? "Corvale's" : "another program's");
}

TEST(WindowModeEndToEnd, EveryWayToCloseEndsWithExitCodeZero)
{
    struct Case {
        const char* pszName;
        std::function<bool(RunningCorvale&)> close;
    } cases[] = {
        {"File > Close",
         [](RunningCorvale& c) {
             if (!c.OpenFileMenu())
                 return false;
             PressKey(VK_UP);  // from no item up to the last one: Close
             PressKey(VK_RETURN);
             return true;
         }},
        // Like Alt+F4 below, Alt+Space is pressed again, up to three times, while no menu
        // has opened.
        {"system menu Close",
         [](RunningCorvale& c) {
             for (int iTry = 1; iTry <= 3; iTry++) {
                 if (!BringToFront(c.hMain))
                     return false;
                 PressKeyWith(VK_MENU, VK_SPACE);
                 if (WaitForWindowOf(c.dwPid, "#32768", nullptr, 3000 * EmulatorSlowdown()) !=
                     NULL) {
                     PressKey('C');
                     return true;
                 }
                 NoteKeysNotTaken("Alt+Space", iTry, c.dwPid);
             }
             return false;
         }},
        {"caption's close button",
         [](RunningCorvale& c) {
             POINT pt;
             if (!FindHitTestPoint(c.hMain, HTCLOSE, &pt))
                 return false;
             LeftClickAt(pt);
             return true;
         }},
        // On a busy machine a key pressed as the window comes to the front can reach the
        // window that had the keyboard before: the keys are pressed again, up to three times,
        // while the window is still there. A program that ignores Alt+F4 still fails below.
        {"Alt+F4",
         [](RunningCorvale& c) {
             for (int iTry = 1; iTry <= 3; iTry++) {
                 if (!BringToFront(c.hMain))
                     return false;
                 PressKeyWith(VK_MENU, VK_F4);
                 if (WaitForSingleObject(c.hProcess, 3000 * EmulatorSlowdown()) == WAIT_OBJECT_0)
                     break;
                 NoteKeysNotTaken("Alt+F4", iTry, c.dwPid);
             }
             return true;
         }},
        // Another program asking it to close, as task managers and scripts do: a message sent
        // from outside arrives while the window waits for input.
        {"WM_CLOSE sent by another program",
         [](RunningCorvale& c) {
             SendMessageA(c.hMain, WM_CLOSE, 0, 0);
             return true;
         }},
        {"the Close button's command sent by another program",
         [](RunningCorvale& c) {
             SendMessageA(c.hMain, WM_COMMAND, 101, 0);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        RunningCorvale corvale("close");
        ASSERT_NE(nullptr, corvale.hMain);
        ASSERT_TRUE(c.close(corvale)) << "could not do it";
        ProcessResult result = corvale.Finish();
        EXPECT_TRUE(result.bFinished) << "still running";
        EXPECT_EQ(0u, result.dwExitCode);
    }
}

TEST(WindowModeEndToEnd, SaveAsFromTheMenuWritesTheWholeReport)
{
    RunningCorvale corvale("save");
    ASSERT_NE(nullptr, corvale.hMain);
    ASSERT_TRUE(corvale.OpenFileMenu());
    PressKey(VK_DOWN);  // Save As...
    PressKey(VK_RETURN);
    HWND hDlg = WaitForWindowOf(corvale.dwPid, "#32770", "Save file as?");
    ASSERT_NE(nullptr, hDlg) << "no save dialog";
    HWND hName = GetDlgItem(hDlg, 0x47C);
    SendMessageW(hName, WM_SETTEXT, 0, (LPARAM)L"from the menu");
    // A click that the dialog never took (on a busy machine one is lost now and then while
    // the dialog is still coming up) is made again, and said.
    bool bTaken = false;
    for (int iTry = 1; !bTaken && iTry <= 3; iTry++) {
        if (iTry > 1)
            printf("note: the click on Save %d not taken; clicked again\n", iTry - 1);
        LeftClickAt(CenterOf(GetDlgItem(hDlg, IDOK)));
        bTaken = WaitUntil([&]() { return !IsWindow(hDlg); });
    }
    ASSERT_TRUE(bTaken) << "the save dialog stayed";
    HWND hBox = WaitForWindowOf(corvale.dwPid, "#32770", "Corvale");
    // The main window has the same caption: the box is the one with a text static.
    WaitUntil([&]() {
        HWND h = WaitForWindowOf(corvale.dwPid, "#32770", "Corvale", 100);
        hBox = h != corvale.hMain ? h : NULL;
        return hBox != NULL && GetDlgItem(hBox, 0xFFFF) != NULL;
    });
    ASSERT_NE(nullptr, hBox) << "no message box";
    EXPECT_EQ("Information saved!", RemoteWindowText(GetDlgItem(hBox, 0xFFFF)));
    LeftClickAt(CenterOf(GetDlgItem(hBox, IDOK)));
    std::string content;
    ASSERT_TRUE(ReadFileBytes(corvale.dir + "\\from the menu.txt", &content));
    ExpectReportFrame(content);

    PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, corvale.Finish().dwExitCode);
}

TEST(WindowModeEndToEnd, AboutFromTheHelpMenuAndTheSystemMenu)
{
    RunningCorvale corvale("about");
    ASSERT_NE(nullptr, corvale.hMain);
    struct Case {
        const char* pszName;
        std::function<bool()> open;
    } cases[] = {
        {"system menu About",
         [&]() {
             if (!BringToFront(corvale.hMain))
                 return false;
             PressKeyWith(VK_MENU, VK_SPACE);
             if (WaitForWindowOf(corvale.dwPid, "#32768", nullptr, 5000) == NULL)
                 return false;
             PressKey(VK_UP);  // the last entry
             PressKey(VK_RETURN);
             return true;
         }},
        {"Help > About",
         [&]() {
             // From File's drop-down the arrows walk the bar to Advanced (File's drop-down
             // closes; Advanced has none) and on to Help; Down opens Help's drop-down at About.
             HWND hFileDropDown = NULL;
             if (!corvale.OpenFileMenu(&hFileDropDown))
                 return false;
             PressKey(VK_RIGHT);
             if (!WaitUntil([&]() { return !IsWindowVisible(hFileDropDown); }))
                 return false;
             PressKey(VK_RIGHT);
             PressKey(VK_DOWN);
             if (!WaitUntil([&]() { return corvale.MenuShown(); }))
                 return false;
             PressKey(VK_RETURN);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(c.open());
        HWND hBox = WaitForWindowOf(corvale.dwPid, "#32770", "Tarnwick :: Corvale");
        ASSERT_NE(nullptr, hBox);
        RECT R, r;
        GetWindowRect(corvale.hMain, &R);
        GetWindowRect(hBox, &r);
        EXPECT_EQ(R.right - (R.right - R.left) / 2 - (r.right - r.left) / 2, r.left) << "centred";
        EXPECT_EQ(R.bottom - (R.bottom - R.top) / 2 - (r.bottom - r.top) / 2, r.top);
        ASSERT_TRUE(BringToFront(hBox));
        // Keys are handled in order: once the system menu that Alt+Space opens is up, Esc has
        // been handled, and the box must still be there.
        PressKey(VK_ESCAPE);
        PressKeyWith(VK_MENU, VK_SPACE);
        ASSERT_TRUE(WaitUntil([&]() { return corvale.MenuShown(); })) << "no system menu";
        EXPECT_TRUE(IsWindow(hBox) && IsWindowVisible(hBox)) << "Esc leaves it open";
        PressKey(VK_MENU);  // leaves the menu
        ASSERT_TRUE(WaitUntil([&]() { return !corvale.MenuShown(); })) << "the menu stays";
        PressKey(VK_RETURN);
        EXPECT_TRUE(WaitUntil([&]() { return !IsWindow(hBox); })) << "Enter closes it";
    }

    // A close sent by another program must end the box's own loop as well: left waiting, that
    // loop would swallow the main window's closing later, and the process would linger.
    ASSERT_TRUE(cases[1].open());
    HWND hBox = WaitForWindowOf(corvale.dwPid, "#32770", "Tarnwick :: Corvale");
    ASSERT_NE(nullptr, hBox);
    SendMessageA(hBox, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hBox));

    PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, corvale.Finish().dwExitCode);
}

// Copying for a ticket: Ctrl+C copies the shown category as its block in a report file,
// Ctrl+Shift+C the whole report as report mode writes it; the keys work wherever the focus
// is, and the report pane's context menu (right-click, Shift+F10, the Menu key) offers both.
// This test program reads the clipboard as a second program.
TEST(WindowModeEndToEnd, CopyPutsTheCategoryOrTheWholeReportOnTheClipboard)
{
    RunningCorvale corvale("copy");
    ASSERT_NE(nullptr, corvale.hMain);
    ClipboardReader clipboard;
    // BIOS: no live figures, so its block must come back to the byte.
    ASSERT_TRUE(corvale.ClickCategory(1));
    std::string report;
    ASSERT_EQ(0u, RunReport(corvale.dir + "\\category.txt", corvale.dir, &report).dwExitCode);
    size_t iBlock = report.find("[BIOS Information]\r\n");
    ASSERT_NE(std::string::npos, iBlock);
    std::string block = report.substr(iBlock, report.find(std::string(69, '-'), iBlock) - iBlock);

    auto focus = [&](HWND hControl) {
        return [&corvale, hControl]() {
            if (!BringToFront(corvale.hMain))
                return false;
            if (hControl == corvale.hPane)
                LeftClickAt(CenterOf(corvale.hPane));  // a press on the pane gives it the focus
            else
                SendMessageW(corvale.hMain, WM_NEXTDLGCTL, (WPARAM)hControl, TRUE);
            return WaitUntil([&]() { return corvale.Focused() == hControl; }, 5000);
        };
    };
    auto paneMenu = [&](std::function<void()> open, WORD wLetter) {
        return [&corvale, open, wLetter, focusPane = focus(corvale.hPane)]() {
            if (!focusPane())
                return false;
            open();
            if (WaitForWindowOf(corvale.dwPid, "#32768", nullptr, 5000) == NULL)
                return false;
            PressKey(wLetter);
            return true;
        };
    };
    auto rightClick = [&]() { RightClickAt(CenterOf(corvale.hPane)); };
    HWND hRefresh = GetDlgItem(corvale.hMain, IDC_REFRESH);
    struct Case {
        const char* pszName;
        std::function<bool()> focus;
        std::function<void()> copy;  // null: focus() did it (a menu item chosen)
        bool bWhole;
    } cases[] = {
        {"Ctrl+C in the category list", focus(corvale.hCategories),
         []() { PressKeyWith(VK_CONTROL, 'C'); }, false},
        {"Ctrl+C in the report pane", focus(corvale.hPane),
         []() { PressKeyWith(VK_CONTROL, 'C'); }, false},
        {"Ctrl+C on Refresh", focus(hRefresh), []() { PressKeyWith(VK_CONTROL, 'C'); }, false},
        {"right-click, Copy", paneMenu(rightClick, 'C'), nullptr, false},
        {"Shift+F10, Copy", paneMenu([]() { PressKeyWith(VK_SHIFT, VK_F10); }, 'C'), nullptr,
         false},
        {"Menu key, Copy", paneMenu([]() { PressKey(VK_APPS); }, 'C'), nullptr, false},
        {"Ctrl+Shift+C in the category list", focus(corvale.hCategories),
         PressCtrlShiftC,
         true},
        {"right-click, Copy Whole Report", paneMenu(rightClick, 'W'), nullptr, true},
        {"Menu key, Copy Whole Report", paneMenu([]() { PressKey(VK_APPS); }, 'W'), nullptr,
         true},
    };
    // A line of the pane's own: a category copy must hold it, and every copy leave it there.
    corvale.AddMarker();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(clipboard.PutSentinel());
        std::string text;
        LCID locale = 0;
        if (c.bWhole) {
            CategoryLines whole = ReportFileAround(corvale.dir, [&]() {
                ASSERT_TRUE(c.focus()) << "could not set it up";
                if (c.copy)
                    c.copy();
                ASSERT_TRUE(clipboard.WaitForCopy(&text, &locale)) << "nothing copied";
            });
            ExpectReportFrame(text);
            EXPECT_TRUE(PaneMatchesReport(SplitCrLfLines(text), whole));
        } else {
            ASSERT_TRUE(c.focus()) << "could not set it up";
            if (c.copy)
                c.copy();
            ASSERT_TRUE(clipboard.WaitForCopy(&text, &locale)) << "nothing copied";
            // The report file's block, then the pane's own last line.
            EXPECT_EQ(block + "-- marker --\r\n", text);
        }
        EXPECT_EQ(GetSystemDefaultLCID(), locale) << "CF_LOCALE names the system's locale";
        EXPECT_EQ(1, corvale.Selected());
        EXPECT_TRUE(corvale.HasMarker()) << "a copy changed the pane";
        EXPECT_FALSE(corvale.MenuShown());
    }

    PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, corvale.Finish().dwExitCode);
}

// Copy Whole Report gathers the report in memory: with TEMP and TMP naming a folder that does
// not exist, Ctrl+Shift+C still puts the whole report on the clipboard.
TEST(WindowModeEndToEnd, CopyWholeReportNeedsNoTemporaryFolder)
{
    std::vector<std::string> env = CurrentEnvironment({"TEMP", "TMP"});
    env.push_back("TEMP=Z:\\no\\such\\folder");
    env.push_back("TMP=Z:\\no\\such\\folder");
    std::string block = MakeEnvironmentBlock(env);
    RunningCorvale corvale("no-temp", "", block.c_str());
    ASSERT_NE(nullptr, corvale.hMain);
    ClipboardReader clipboard;
    ASSERT_TRUE(clipboard.PutSentinel());
    std::string text;
    LCID locale = 0;
    CategoryLines whole = ReportFileAround(corvale.dir, [&]() {
        ASSERT_TRUE(BringToFront(corvale.hMain));
        SendMessageW(corvale.hMain, WM_NEXTDLGCTL, (WPARAM)corvale.hCategories, TRUE);
        ASSERT_TRUE(WaitUntil([&]() { return corvale.Focused() == corvale.hCategories; }, 5000));
        PressCtrlShiftC();
        ASSERT_TRUE(clipboard.WaitForCopy(&text, &locale)) << "nothing copied";
    }, block.c_str());
    ExpectReportFrame(text);
    EXPECT_TRUE(PaneMatchesReport(SplitCrLfLines(text), whole));
    EXPECT_EQ(nullptr, corvale.WaitForMessageBox(1000)) << "a failure was said";

    PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, corvale.Finish().dwExitCode);
}

// Another program holding the clipboard open: the copy is tried for a while, then a message
// box owned by the main window says so; the pane and the shown category stay as they were.
// Held only for a moment, it is copied.
TEST(WindowModeEndToEnd, AHeldClipboardGivesAMessageAndChangesNothing)
{
    RunningCorvale corvale("held");
    ASSERT_NE(nullptr, corvale.hMain);
    ClipboardReader clipboard;
    ASSERT_TRUE(corvale.ClickCategory(1));
    struct Case {
        const char* pszName;
        bool bShift;
    } cases[] = {{"Ctrl+C", false}, {"Ctrl+Shift+C", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(clipboard.PutSentinel());
        corvale.AddMarker();
        std::vector<std::string> before = corvale.Pane();
        ASSERT_TRUE(BringToFront(corvale.hMain));
        ASSERT_TRUE(clipboard.Open());
        if (c.bShift) {
            SendMessageW(corvale.hMain, WM_NEXTDLGCTL, (WPARAM)corvale.hCategories, TRUE);
            PressCtrlShiftC();
        } else {
            PressKeyWith(VK_CONTROL, 'C');
        }
        HWND hBox = corvale.WaitForMessageBox(20000);
        CloseClipboard();
        ASSERT_NE(nullptr, hBox) << "no message";
        EXPECT_EQ("Could not copy to the clipboard.", RemoteWindowText(GetDlgItem(hBox, 0xFFFF)));
        EXPECT_EQ(corvale.hMain, GetWindow(hBox, GW_OWNER));
        LeftClickAt(CenterOf(GetDlgItem(hBox, IDOK)));
        ASSERT_TRUE(WaitUntil([&]() { return !IsWindow(hBox); })) << "the box stays";
        EXPECT_EQ(before, corvale.Pane()) << "the pane changed";
        std::string text;
        LCID locale = 0;
        EXPECT_TRUE(clipboard.Read(&text, &locale));
        EXPECT_EQ(ClipboardReader::SENTINEL, text) << "the clipboard changed";
        // The shown category is still the remembered one: a press on it shows nothing.
        ASSERT_TRUE(BringToFront(corvale.hMain));
        LeftClickAt(ListItemCenter(corvale.hCategories, 1));
        PressKey(VK_TAB);
        ASSERT_TRUE(WaitUntil([&]() { return corvale.Focused() == GetDlgItem(corvale.hMain, IDC_REFRESH); }));
        EXPECT_TRUE(corvale.HasMarker()) << "the shown category was forgotten";
    }

    // Held only for a moment, as a program that reads it does: the copy is tried again, and
    // made.
    ASSERT_TRUE(clipboard.PutSentinel());
    ASSERT_TRUE(BringToFront(corvale.hMain));
    ASSERT_TRUE(clipboard.Open());
    PressKeyWith(VK_CONTROL, 'C');
    PumpMessages(CLIPBOARD_RETRY_MS / 2);
    CloseClipboard();
    std::string text;
    LCID locale = 0;
    EXPECT_TRUE(clipboard.WaitForCopy(&text, &locale)) << "a moment's hold lost the copy";
    EXPECT_EQ(nullptr, corvale.WaitForMessageBox(2000)) << "a moment's hold gave the message";

    PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, corvale.Finish().dwExitCode);
}

// The tests below run in the prefix with a hanging volume that tests/drives/start.sh makes from
// tests/drives/hanging-one.list (CORVALE_HANGING_DRIVES names its letter): every call on that
// volume waits until the test lets it answer, as a server that has gone away does.
namespace {

bool HasDriveLines(const std::vector<std::string>& pane)
{
    return std::find_if(pane.begin(), pane.end(), [](const std::string& line) {
               return line.rfind("-Drive: ", 0) == 0;
           }) != pane.end();
}

// Clicks a category until the list has taken the click: on a busy display a first click has
// now and then gone nowhere. The selection is asked as another program asks, so a window that
// stopped answering is caught. The time of the click taken, or 0.
DWORD ClickCategoryTaken(RunningCorvale& corvale, int iItem)
{
    for (int iTry = 1; iTry <= 3; iTry++) {
        POINT pt = ListItemCenter(corvale.hCategories, iItem);
        LeftClickAt(pt);
        DWORD dwClick = GetTickCount();
        DWORD_PTR selected = (DWORD_PTR)-1;
        if (WaitUntil([&]() {
                return SendMessageTimeoutW(corvale.hCategories, LB_GETCURSEL, 0, 0, SMTO_NORMAL,
                                           2000 * TimeScale(), &selected) != 0 &&
                       selected == (DWORD_PTR)iItem;
            }, 3000 * TimeScale()))
            return dwClick;
        printf("note: click %d on category %d not taken\n", iTry, iItem);
    }
    return 0;
}

// Waits until Corvale's threads have asked the hanging volume since log line iFrom: from then
// on Disk waits for it. The time it was seen, or 0.
DWORD WaitForVolumeAsked(const std::string& logPath, size_t iFrom)
{
    DWORD dwSeen = 0;
    WaitUntil([&]() {
        if (CorvaleCalls(logPath, iFrom).empty())
            return false;
        dwSeen = GetTickCount();
        return true;
    }, 10000 * TimeScale());
    return dwSeen;
}

}  // namespace

// While Disk waits for a drive that does not answer, the window answers every message at once
// (it gathers nothing itself), the cursor says it is busy, and Disk is shown once the drives'
// wait is over: the hanging drive as one that cannot be read, the others in full.
TEST(HangingDrives, TheWindowAnswersAtOnceWhileDiskWaits)
{
    char szHanging[32] = "";
    if (GetEnvironmentVariableA("CORVALE_HANGING_DRIVES", szHanging, sizeof(szHanging)) == 0)
        GTEST_SKIP() << "runs in the prefixes with hanging volumes of tests/drives only";
    const DWORD dwWaitMs = SystemDiskCalls.dwAnswerWaitMs;
    const DWORD dwQuickMs = 100 * TimeScale();
    RunningCorvale corvale("hanging");
    ASSERT_NE(nullptr, corvale.hMain);
    ASSERT_TRUE(WaitUntil([&]() { return !corvale.Pane().empty(); })) << "General never shown";

    // The cursor over the category list while nothing is under way. (A cursor handle is the
    // process's own under Wine: the program's busy cursor is told from its idle one, and that
    // it is the arrow with the hourglass is checked in process.)
    auto cursorNow = []() -> HCURSOR {
        CURSORINFO ci;
        ZeroMemory(&ci, sizeof(ci));
        ci.cbSize = sizeof(ci);
        return GetCursorInfo(&ci) ? ci.hCursor : NULL;
    };
    MoveMouseTo(ListItemCenter(corvale.hCategories, 3));
    HCURSOR hIdle = NULL;
    ASSERT_TRUE(WaitUntil([&]() {
        hIdle = cursorNow();
        return hIdle != NULL;
    })) << "no cursor";

    const std::string logPath = HangingVolumeFile(szHanging[0], ".hanging-log");
    const size_t iLogStart = LogLineCount(logPath);
    ASSERT_NE(0u, ClickCategoryTaken(corvale, 4)) << "the click on Disk was never taken";
    DWORD dwAsked = WaitForVolumeAsked(logPath, iLogStart);
    ASSERT_NE(0u, dwAsked) << "the hanging volume was never asked";

    // Another program's empty message, sent again and again until Disk is in: each must come
    // back within a moment. A machine busy with other work may hold the answer up now and then,
    // for a second or two at worst (the scheduler's and Wine's server's doing, not the
    // window's), so a slow one is asked again, waited for as long as the drives' wait and more,
    // and counted. A window that gathered on its own thread would answer none in time until
    // Disk is in.
    int iQuick = 0, iSlow = 0, iUnanswered = 0;
    bool bBusyCursor = false;
    std::vector<std::string> pane;
    for (;;) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutA(corvale.hMain, WM_NULL, 0, 0, SMTO_NORMAL, dwQuickMs, &result))
            iQuick++;
        else if (SendMessageTimeoutA(corvale.hMain, WM_NULL, 0, 0, SMTO_NORMAL,
                                     dwWaitMs + 10000 * TimeScale(), &result))
            iSlow++;
        else
            iUnanswered++;
        HCURSOR hNow = cursorNow();
        bBusyCursor |= hNow != NULL && hNow != hIdle;
        pane = corvale.Pane();
        if (HasDriveLines(pane) || GetTickCount() - dwAsked > dwWaitMs + 20000 * TimeScale())
            break;
        Sleep(50);
    }
    DWORD dwShownAfterCall = GetTickCount() - dwAsked;
    printf("Disk shown %lu ms after the volume was asked; %d answers within %lu ms, %d slower\n",
           (unsigned long)dwShownAfterCall, iQuick, (unsigned long)dwQuickMs, iSlow);
    EXPECT_EQ(0, iUnanswered) << "the window stopped answering while Disk waited";
    EXPECT_GE(iQuick, 10) << "too few answers within " << dwQuickMs << " ms";
    EXPECT_LE(iSlow * 10, iQuick + iSlow) << "more than one answer in ten was slow";
    EXPECT_TRUE(bBusyCursor) << "the cursor never said the window was busy";
    ASSERT_TRUE(HasDriveLines(pane)) << "Disk never shown";
    EXPECT_GE(dwShownAfterCall + 500, dwWaitMs) << "shown before the drives' wait was over";
    EXPECT_LT(dwShownAfterCall, dwWaitMs + 5000 * TimeScale()) << "not shown once the wait was over";

    std::vector<std::string> hangingLines = {std::string("-Drive: ") + szHanging[0] + ":\\",
                                             "Volume Information Error", "",
                                             "Disk Free Space Error", ""};
    EXPECT_NE(pane.end(), std::search(pane.begin(), pane.end(), hangingLines.begin(),
                                      hangingLines.end()))
        << "the hanging drive written as one that cannot be read";
    EXPECT_NE(pane.end(), std::find(pane.begin(), pane.end(), "\t\t Volume Name: Data Volume"))
        << "the drives that answer written in full";
    EXPECT_TRUE(WaitUntil([&]() { return cursorNow() == hIdle; }, 2000 * TimeScale()))
        << "the busy cursor stayed once Disk was shown";

    PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, corvale.Finish(10000 * TimeScale()).dwExitCode);
}

// Every way to close ends the program at once while Disk waits for the hanging drive: the
// Close button clicked, and a close that another program sends. How long Wine takes to end a
// GUI process is Wine's (12 to 30 ms here; two seconds for each window put away where Wine
// waits for a window manager), so the close of the same window with nothing under way,
// measured here first, is the reference: a close while Disk waits may take at most a second
// more, where one that waited for Disk takes the drives' wait.
TEST(HangingDrives, CloseWhileDiskWaitsEndsTheProgramAtOnce)
{
    char szHanging[32] = "";
    if (GetEnvironmentVariableA("CORVALE_HANGING_DRIVES", szHanging, sizeof(szHanging)) == 0)
        GTEST_SKIP() << "runs in the prefixes with hanging volumes of tests/drives only";
    const std::string logPath = HangingVolumeFile(szHanging[0], ".hanging-log");
    struct Case {
        const char* pszName;
        std::function<DWORD(RunningCorvale&)> close;
    } cases[] = {
        // Each gives the time of the close: for the click, once the button was let go.
        {"the Close button clicked",
         [](RunningCorvale& c) {
             LeftClickAt(CenterOf(GetDlgItem(c.hMain, IDC_CLOSE)));
             return GetTickCount();
         }},
        {"WM_CLOSE sent by another program",
         [](RunningCorvale& c) {
             DWORD dwClose = GetTickCount();
             DWORD_PTR result = 0;
             SendMessageTimeoutA(c.hMain, WM_CLOSE, 0, 0, SMTO_NORMAL, 1000 * TimeScale(), &result);
             return dwClose;
         }},
    };
    // The reference: a close with nothing under way.
    DWORD dwIdleClose = 0;
    {
        RunningCorvale idle("idle-close");
        ASSERT_NE(nullptr, idle.hMain);
        DWORD dwClose = GetTickCount();
        DWORD_PTR result = 0;
        SendMessageTimeoutA(idle.hMain, WM_CLOSE, 0, 0, SMTO_NORMAL, 1000 * TimeScale(), &result);
        ProcessResult ended = idle.Finish(15000 * TimeScale());
        ASSERT_TRUE(ended.bFinished) << "a window with nothing under way did not end";
        dwIdleClose = GetTickCount() - dwClose;
        printf("a window with nothing under way ended %lu ms after its close\n",
               (unsigned long)dwIdleClose);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        RunningCorvale corvale("hanging-close");
        ASSERT_NE(nullptr, corvale.hMain);
        ASSERT_TRUE(WaitUntil([&]() { return !corvale.Pane().empty(); })) << "General never shown";
        size_t iLogStart = LogLineCount(logPath);
        ASSERT_NE(0u, ClickCategoryTaken(corvale, 4)) << "the click on Disk was never taken";
        DWORD dwAsked = WaitForVolumeAsked(logPath, iLogStart);
        ASSERT_NE(0u, dwAsked) << "the volume was never asked";
        HWND hMain = corvale.hMain;
        DWORD dwClose = c.close(corvale);
        bool bWindowGone = WaitUntil([&]() { return !IsWindow(hMain); }, 10000 * TimeScale());
        DWORD dwWindowGone = GetTickCount() - dwClose;
        ProcessResult result = corvale.Finish(15000 * TimeScale());
        DWORD dwEnded = GetTickCount();
        printf("%s: the window went %lu ms and the program ended %lu ms after the close; the "
               "drives' wait would have been over %ld ms after it\n",
               c.pszName, (unsigned long)dwWindowGone, (unsigned long)(dwEnded - dwClose),
               (long)(dwAsked + SystemDiskCalls.dwAnswerWaitMs - dwClose));
        EXPECT_TRUE(bWindowGone) << "the window stayed";
        EXPECT_TRUE(result.bFinished) << "the program did not end";
        EXPECT_EQ(0u, result.dwExitCode);
        EXPECT_LT(dwEnded - dwClose, dwIdleClose + 1000 * TimeScale())
            << "the program waited for Disk before it ended";
    }
}

// A category chosen while Disk waits is shown as soon as its lines are in, and Disk, which
// comes back later, never reaches the pane: the last choice wins.
TEST(HangingDrives, AnotherCategoryChosenWhileDiskWaitsIsShownAndDiskNever)
{
    char szHanging[32] = "";
    if (GetEnvironmentVariableA("CORVALE_HANGING_DRIVES", szHanging, sizeof(szHanging)) == 0)
        GTEST_SKIP() << "runs in the prefixes with hanging volumes of tests/drives only";
    const DWORD dwWaitMs = SystemDiskCalls.dwAnswerWaitMs;
    const std::string logPath = HangingVolumeFile(szHanging[0], ".hanging-log");
    RunningCorvale corvale("hanging-bios");
    ASSERT_NE(nullptr, corvale.hMain);
    ASSERT_TRUE(WaitUntil([&]() { return !corvale.Pane().empty(); })) << "General never shown";
    size_t iLogStart = LogLineCount(logPath);
    ASSERT_NE(0u, ClickCategoryTaken(corvale, 4)) << "the click on Disk was never taken";
    DWORD dwAsked = WaitForVolumeAsked(logPath, iLogStart);
    ASSERT_NE(0u, dwAsked) << "the volume was never asked";

    DWORD dwClick = ClickCategoryTaken(corvale, 1);
    ASSERT_NE(0u, dwClick) << "the click on BIOS was never taken";
    std::vector<std::string> pane;
    ASSERT_TRUE(WaitUntil([&]() {
        pane = corvale.Pane();
        return HasBlockHeaders("BIOS", pane);
    }, 10000 * TimeScale())) << "BIOS never shown";
    DWORD dwBios = GetTickCount() - dwClick;
    printf("BIOS shown %lu ms after its click\n", (unsigned long)dwBios);
    EXPECT_LT(dwBios, 1000 * TimeScale()) << "BIOS waited for Disk";

    // Disk's gather comes back once the drives' wait is over; the pane keeps BIOS through it.
    DWORD dwUntil = dwAsked + dwWaitMs + 3000 * TimeScale();
    bool bDiskSeen = false;
    while ((LONG)(GetTickCount() - dwUntil) < 0 && !bDiskSeen) {
        pane = corvale.Pane();
        bDiskSeen = HasDriveLines(pane) || !HasBlockHeaders("BIOS", pane);
        Sleep(100);
    }
    EXPECT_FALSE(bDiskSeen) << "the pane changed after BIOS was shown";
    EXPECT_EQ(1, corvale.Selected());

    PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, corvale.Finish(10000 * TimeScale()).dwExitCode);
}

namespace {

// "(thread N)" of a log line.
std::string CallThread(const std::string& line)
{
    size_t i = line.find("(thread ");
    return i == std::string::npos ? "" : line.substr(i, line.find(')', i) - i + 1);
}

// Takes the answer file away however the test ends: the volume's other tests need it to hang.
struct HangingAgain {
    std::string path;
    explicit HangingAgain(const std::string& answerPath) : path(answerPath) { DeleteFileA(path.c_str()); }
    ~HangingAgain() { DeleteFileA(path.c_str()); }
};

}  // namespace

// A drive whose call is still out is not asked again: a second Refresh of Disk writes it at
// once as one that cannot be read, and the volume sees no new call; once the call has
// answered, the next Refresh asks the drive again (the volume's log names the threads).
TEST(HangingDrives, ADriveStillWaitingIsNotAskedAgainUntilItAnswers)
{
    char szHanging[32] = "";
    if (GetEnvironmentVariableA("CORVALE_HANGING_DRIVES", szHanging, sizeof(szHanging)) == 0)
        GTEST_SKIP() << "runs in the prefixes with hanging volumes of tests/drives only";
    const DWORD dwWaitMs = SystemDiskCalls.dwAnswerWaitMs;
    // How long a Refresh may take at all: the wait and the pane's filling, which the emulator
    // makes five times slower.
    const DWORD dwRefreshLimitMs = (dwWaitMs + 10000) * EmulatorSlowdown();
    const std::string logPath = HangingVolumeFile(szHanging[0], ".hanging-log");
    HangingAgain hanging(HangingVolumeFile(szHanging[0], ".answer"));
    ASSERT_TRUE(FileExistsAt(logPath)) << logPath;
    const std::string drive = std::string("-Drive: ") + szHanging[0] + ":\\";
    std::vector<std::string> hangingLines = {drive, "Volume Information Error", "",
                                             "Disk Free Space Error", ""};
    auto showsHanging = [&](const std::vector<std::string>& pane) {
        return std::search(pane.begin(), pane.end(), hangingLines.begin(), hangingLines.end()) !=
               pane.end();
    };

    RunningCorvale corvale("still-out");
    ASSERT_NE(nullptr, corvale.hMain);
    size_t iStart = LogLineCount(logPath);
    ASSERT_TRUE(corvale.ClickCategory(4)) << "Disk not shown";
    ASSERT_TRUE(showsHanging(corvale.Pane()));
    std::vector<std::string> firstCalls = CorvaleCalls(logPath, iStart);
    ASSERT_FALSE(firstCalls.empty()) << "the volume was never asked";
    std::vector<std::string> waitingThreads;
    for (const std::string& line : firstCalls)
        if (line.find(", waits") != std::string::npos)
            waitingThreads.push_back(CallThread(line));
    ASSERT_FALSE(waitingThreads.empty()) << "no call waits: " << firstCalls.front();

    // A Refresh, from the command until the pane has been refilled (the marker gone); MAXDWORD
    // when it never was.
    auto refresh = [&]() -> DWORD {
        corvale.AddMarker();
        DWORD dwStart = GetTickCount();
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(corvale.hMain, WM_COMMAND, IDC_REFRESH, 0, SMTO_NORMAL,
                                 dwRefreshLimitMs, &result) ||
            !WaitUntil([&]() { return !corvale.HasMarker(); }, dwRefreshLimitMs))
            return MAXDWORD;
        return GetTickCount() - dwStart;
    };

    // Refresh while that call is out: at once, and no new call. The quickest of three, so
    // that a moment when the machine is busy with other work does not count.
    size_t iBeforeRefresh = LogLineCount(logPath);
    DWORD dwRefresh = MAXDWORD;
    std::vector<std::string> pane;
    for (int i = 0; i < 3; i++) {
        DWORD dwTook = refresh();
        ASSERT_NE(MAXDWORD, dwTook) << "Refresh did not refill the pane";
        dwRefresh = std::min(dwRefresh, dwTook);
        pane = corvale.Pane();
        EXPECT_TRUE(showsHanging(pane)) << "the drive still out not written as unreadable";
    }
    std::vector<std::string> secondCalls = CorvaleCalls(logPath, iBeforeRefresh);
    EXPECT_TRUE(secondCalls.empty()) << "asked again while the first call waited: "
                                     << (secondCalls.empty() ? "" : secondCalls.front());

    // The server comes back: the waiting call answers, and a Refresh after that asks anew and
    // shows the volume.
    ASSERT_TRUE(WriteFileBytes(hanging.path, ""));
    ASSERT_TRUE(WaitUntil([&]() {
        std::vector<std::string> calls = CorvaleCalls(logPath, iStart);
        for (const std::string& thread : waitingThreads) {
            bool bAnswered = false;
            for (const std::string& line : calls)
                bAnswered |= CallThread(line) == thread && line.find(" answered") != std::string::npos;
            if (!bAnswered)
                return false;
        }
        return true;
    })) << "the waiting call did not answer";
    size_t iAnswered = LogLineCount(logPath);
    bool bShown = false;
    DWORD dwAnsweredRefresh = 0;
    for (int i = 0; i < 20 && !bShown; i++) {
        dwAnsweredRefresh = refresh();
        ASSERT_NE(MAXDWORD, dwAnsweredRefresh) << "Refresh did not refill the pane";
        pane = corvale.Pane();
        auto it = std::find(pane.begin(), pane.end(), drive + " (Network Drive)");
        bShown = it != pane.end() && it + 1 != pane.end() && it[1] == "\t Misc Volume Info:";
        if (!bShown)
            PumpMessages(250);  // the old call's last steps are still under way
    }
    EXPECT_TRUE(bShown) << "the drive was not asked again after its call answered";
    for (int i = 0; i < 2 && bShown; i++)
        dwAnsweredRefresh = std::min(dwAnsweredRefresh, refresh());
    // Filling the pane takes the same time in both; a Refresh that waited for the drive still
    // out would take all of dwWaitMs more, every time.
    printf("Refresh of Disk with the drive still out: %lu ms; after it answered: %lu ms\n",
           (unsigned long)dwRefresh, (unsigned long)dwAnsweredRefresh);
    EXPECT_LT(dwRefresh, dwAnsweredRefresh + dwWaitMs / 2) << "Refresh waited for the drive again";
    bool bNewThread = false;
    for (const std::string& line : CorvaleCalls(logPath, iAnswered))
        bNewThread |= std::find(waitingThreads.begin(), waitingThreads.end(), CallThread(line)) ==
                      waitingThreads.end();
    EXPECT_TRUE(bNewThread) << "no new call on the volume after the first answered";

    PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, corvale.Finish(dwRefreshLimitMs).dwExitCode);
}

// A Refresh that another program sends while Disk waits for its drives is taken at once and
// gathers Disk again: the pane ends holding the Disk category once, as report mode writes it.
TEST(HangingDrives, ARefreshSentWhileDiskWaitsLeavesOneCategoryInThePane)
{
    char szHanging[32] = "";
    if (GetEnvironmentVariableA("CORVALE_HANGING_DRIVES", szHanging, sizeof(szHanging)) == 0)
        GTEST_SKIP() << "runs in the prefixes with hanging volumes of tests/drives only";
    const std::string logPath = HangingVolumeFile(szHanging[0], ".hanging-log");
    HangingAgain hanging(HangingVolumeFile(szHanging[0], ".answer"));
    RunningCorvale corvale("sent-refresh");
    ASSERT_NE(nullptr, corvale.hMain);
    ASSERT_TRUE(WaitUntil([&]() { return !corvale.Pane().empty(); })) << "General never shown";

    std::vector<std::string> pane;
    CategoryLines report = ReportModeLines(corvale.dir, "Disk", [&]() {
        size_t iLogStart = LogLineCount(logPath);
        ASSERT_NE(0u, ClickCategoryTaken(corvale, 4)) << "the click on Disk was never taken";
        ASSERT_NE(0u, WaitForVolumeAsked(logPath, iLogStart)) << "the volume was never asked";
        DWORD_PTR result = 0;
        EXPECT_TRUE(SendMessageTimeoutA(corvale.hMain, WM_COMMAND, IDC_REFRESH, 0, SMTO_NORMAL,
                                        1000 * TimeScale(), &result))
            << "the Refresh was not answered while Disk waited";
        ASSERT_TRUE(WaitUntil([&]() { return HasDriveLines(corvale.Pane()); },
                              20000 * TimeScale()))
            << "Disk never shown";
        pane = corvale.Pane();
    });
    // Only the used bytes of the disks move between the looks.
    EXPECT_TRUE(PaneMatchesReport(pane, report, true));

    PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, corvale.Finish(SystemDiskCalls.dwAnswerWaitMs + 10000).dwExitCode);
}

namespace {

// How long a window with nothing under way takes to end after a close that another program
// sends: Wine's own time to end a GUI process here, the reference for the closes below. 0 when
// it did not end.
DWORD IdleCloseMs()
{
    RunningCorvale idle("idle-close");
    if (idle.hMain == NULL)
        return 0;
    DWORD dwClose = GetTickCount();
    DWORD_PTR result = 0;
    SendMessageTimeoutA(idle.hMain, WM_CLOSE, 0, 0, SMTO_NORMAL, 1000 * TimeScale(), &result);
    if (!idle.Finish(15000 * TimeScale()).bFinished)
        return 0;
    DWORD dwIdle = GetTickCount() - dwClose;
    printf("a window with nothing under way ended %lu ms after its close\n", (unsigned long)dwIdle);
    return dwIdle;
}

// File > Save As... as a user does it: the menu opened with a click, Save As chosen with the
// keys, the name put into the dialog's name box and Enter pressed there (again, up to three
// times, while the dialog stays: on a busy display a key now and then goes nowhere). True once
// the dialog has gone.
bool SaveAsWithKeys(RunningCorvale& corvale, const wchar_t* pszName)
{
    if (!corvale.OpenFileMenu())
        return false;
    PressKey(VK_DOWN);  // Save As...
    PressKey(VK_RETURN);
    HWND hDlg = WaitForWindowOf(corvale.dwPid, "#32770", "Save file as?");
    if (hDlg == NULL)
        return false;
    SendMessageW(GetDlgItem(hDlg, 0x47C), WM_SETTEXT, 0, (LPARAM)pszName);
    for (int iTry = 1; iTry <= 3; iTry++) {
        if (BringToFront(hDlg))
            PressKey(VK_RETURN);
        if (WaitUntil([&]() { return !IsWindow(hDlg); }, 3000 * TimeScale()))
            return true;
        printf("note: Enter %d in the save dialog not taken\n", iTry);
    }
    return false;
}

// A click on the Close button; the time once the button was let go (a click waits first for the
// double-click time and for the pointer's move).
DWORD ClickClose(RunningCorvale& corvale)
{
    LeftClickAt(CenterOf(GetDlgItem(corvale.hMain, IDC_CLOSE)));
    return GetTickCount();
}

// A close that another program sends; the time it was sent.
DWORD SendClose(RunningCorvale& corvale)
{
    DWORD dwClose = GetTickCount();
    DWORD_PTR result = 0;
    SendMessageTimeoutA(corvale.hMain, WM_CLOSE, 0, 0, SMTO_NORMAL, 1000 * TimeScale(), &result);
    return dwClose;
}

// Waits until the main window is off the screen (hidden or gone); the time that took, or
// MAXDWORD when it stayed.
DWORD WaitUntilWindowOff(HWND hMain, DWORD dwSince)
{
    if (!WaitUntil([&]() { return !IsWindow(hMain) || !IsWindowVisible(hMain); },
                   5000 * TimeScale()))
        return MAXDWORD;
    return GetTickCount() - dwSince;
}

bool ShowsHangingDrive(const std::string& text, char cLetter)
{
    return text.find(std::string("-Drive: ") + cLetter +
                     ":\\\r\nVolume Information Error\r\n\r\nDisk Free Space Error\r\n") !=
           std::string::npos;
}

}  // namespace

// A Save As under way when the window is closed is finished first: the window goes at once,
// the program ends once the report is written (after the drives' wait), and the file holds the
// whole report. Neither a second close nor the session's end cuts it short: the session ends
// the process once WM_ENDSESSION is answered, so that answer waits for the file.
TEST(HangingDrives, ASaveUnderWayAtTheCloseIsWrittenBeforeTheProgramEnds)
{
    char szHanging[32] = "";
    if (GetEnvironmentVariableA("CORVALE_HANGING_DRIVES", szHanging, sizeof(szHanging)) == 0)
        GTEST_SKIP() << "runs in the prefixes with hanging volumes of tests/drives only";
    const DWORD dwWaitMs = SystemDiskCalls.dwAnswerWaitMs;
    const DWORD dwIdleMs = IdleCloseMs();
    ASSERT_NE(0u, dwIdleMs) << "a window with nothing under way did not end";
    struct Case {
        const char* pszName;
        std::function<DWORD(RunningCorvale&)> close;  // gives the time of the close
        bool bSessionEnds;  // then a second close, and the session's end
    } cases[] = {
        {"the Close button clicked", ClickClose, false},
        {"WM_CLOSE sent by another program", SendClose, false},
        {"the Close button, a second close, the session's end", ClickClose, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        RunningCorvale corvale("save-close");
        ASSERT_NE(nullptr, corvale.hMain);
        HWND hMain = corvale.hMain;
        ASSERT_TRUE(SaveAsWithKeys(corvale, L"closed")) << "the save dialog stayed";
        DWORD dwClose = c.close(corvale);
        DWORD dwOff = WaitUntilWindowOff(hMain, dwClose);
        DWORD dwEnded = MAXDWORD;
        if (c.bSessionEnds) {
            DWORD_PTR result = 0;
            SendMessageTimeoutA(hMain, WM_CLOSE, 0, 0, SMTO_NORMAL, 1000 * TimeScale(), &result);
            EXPECT_TRUE(SendMessageTimeoutA(hMain, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL,
                                            1000 * TimeScale(), &result));
            EXPECT_NE(0u, result) << "the session's end was refused";
            EXPECT_TRUE(SendMessageTimeoutA(hMain, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL,
                                            dwWaitMs + 20000 * TimeScale(), &result))
                << "WM_ENDSESSION never answered";
            printf("WM_ENDSESSION answered %lu ms after the close\n",
                   (unsigned long)(GetTickCount() - dwClose));
            // As the session's end does once the message is answered.
            TerminateProcess(corvale.hProcess, 1);
            corvale.Finish(5000 * TimeScale());
        } else {
            ProcessResult result = corvale.Finish(dwWaitMs + 20000 * TimeScale());
            dwEnded = GetTickCount() - dwClose;
            EXPECT_TRUE(result.bFinished) << "the program did not end";
            EXPECT_EQ(0u, result.dwExitCode);
        }
        printf("%s: the window went %lu ms after the close", c.pszName, (unsigned long)dwOff);
        if (!c.bSessionEnds)
            printf(", the program ended %lu ms after it", (unsigned long)dwEnded);
        printf("\n");
        EXPECT_LT(dwOff, 1000 * TimeScale()) << "the window stayed after the close";
        if (!c.bSessionEnds) {
            EXPECT_LT(dwEnded, dwWaitMs + dwIdleMs + 2000 * TimeScale())
                << "the program outlived the save";
        }
        std::string content;
        ASSERT_TRUE(ReadFileBytes(corvale.dir + "\\closed.txt", &content)) << "never written";
        ExpectReportFrame(content);
        EXPECT_TRUE(ShowsHangingDrive(content, szHanging[0]));
        EXPECT_EQ(std::vector<std::string>{"closed.txt"}, FolderEntries(corvale.dir))
            << "a file was left beside the report";
    }
}

// A Copy Whole Report under way when the window is closed is finished first: once the program
// has ended, the clipboard holds the whole report.
TEST(HangingDrives, ACopyUnderWayAtTheCloseIsOnTheClipboardAfterTheProgramEnds)
{
    char szHanging[32] = "";
    if (GetEnvironmentVariableA("CORVALE_HANGING_DRIVES", szHanging, sizeof(szHanging)) == 0)
        GTEST_SKIP() << "runs in the prefixes with hanging volumes of tests/drives only";
    const DWORD dwWaitMs = SystemDiskCalls.dwAnswerWaitMs;
    const DWORD dwIdleMs = IdleCloseMs();
    ASSERT_NE(0u, dwIdleMs) << "a window with nothing under way did not end";
    const std::string logPath = HangingVolumeFile(szHanging[0], ".hanging-log");
    ClipboardReader clipboard;
    ASSERT_TRUE(clipboard.PutSentinel());
    RunningCorvale corvale("copy-close");
    ASSERT_NE(nullptr, corvale.hMain);
    HWND hMain = corvale.hMain;
    // The keys pressed again while the copy's gather has not reached the volume.
    size_t iLogStart = LogLineCount(logPath);
    bool bAsked = false;
    for (int iTry = 1; !bAsked && iTry <= 3; iTry++) {
        if (BringToFront(hMain))
            PressCtrlShiftC();
        bAsked = WaitForVolumeAsked(logPath, iLogStart) != 0;
        if (!bAsked)
            NoteKeysNotTaken("Ctrl+Shift+C", iTry, corvale.dwPid);
    }
    ASSERT_TRUE(bAsked) << "the copy never began";
    DWORD dwClose = ClickClose(corvale);
    DWORD dwOff = WaitUntilWindowOff(hMain, dwClose);
    // This thread's messages run meanwhile: the copy empties the clipboard, which tells its
    // owner, this test's window, and waits for the answer.
    WaitUntil([&]() { return WaitForSingleObject(corvale.hProcess, 0) == WAIT_OBJECT_0; },
              dwWaitMs + 20000 * TimeScale());
    DWORD dwEnded = GetTickCount() - dwClose;
    ProcessResult result = corvale.Finish(0);
    printf("the window went %lu ms and the program ended %lu ms after the close\n",
           (unsigned long)dwOff, (unsigned long)dwEnded);
    EXPECT_LT(dwOff, 1000 * TimeScale()) << "the window stayed after the close";
    EXPECT_TRUE(result.bFinished) << "the program did not end";
    EXPECT_EQ(0u, result.dwExitCode);
    EXPECT_LT(dwEnded, dwWaitMs + dwIdleMs + 2000 * TimeScale()) << "the program outlived the copy";
    std::string text;
    LCID locale = 0;
    ASSERT_TRUE(clipboard.Read(&text, &locale));
    ASSERT_NE(ClipboardReader::SENTINEL, text) << "nothing copied";
    ExpectReportFrame(text);
    EXPECT_TRUE(ShowsHangingDrive(text, szHanging[0]));
}

// A save that fails after the window went still says so, in the same message box, and the
// program ends once it has been answered; the earlier file is kept.
TEST(HangingDrives, ASaveThatFailsAfterTheCloseSaysSoThenTheProgramEnds)
{
    char szHanging[32] = "";
    if (GetEnvironmentVariableA("CORVALE_HANGING_DRIVES", szHanging, sizeof(szHanging)) == 0)
        GTEST_SKIP() << "runs in the prefixes with hanging volumes of tests/drives only";
    const DWORD dwWaitMs = SystemDiskCalls.dwAnswerWaitMs;
    RunningCorvale corvale("save-fails-close");
    ASSERT_NE(nullptr, corvale.hMain);
    HWND hMain = corvale.hMain;
    const std::string kept = corvale.dir + "\\kept.txt";
    ASSERT_TRUE(WriteFileBytes(kept, "earlier report\r\n"));
    ASSERT_TRUE(SetFileAttributesA(kept.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SaveAsWithKeys(corvale, L"kept.txt")) << "the save dialog stayed";
    HWND hQuestion = corvale.WaitForMessageBox();
    ASSERT_NE(nullptr, hQuestion) << "no overwrite question";
    EXPECT_EQ("File already exist. Overwrite?", RemoteWindowText(GetDlgItem(hQuestion, 0xFFFF)));
    LeftClickAt(CenterOf(GetDlgItem(hQuestion, IDYES)));
    ASSERT_TRUE(WaitUntil([&]() { return !IsWindow(hQuestion); })) << "the question stayed";
    DWORD dwClose = ClickClose(corvale);
    DWORD dwOff = WaitUntilWindowOff(hMain, dwClose);
    EXPECT_LT(dwOff, 1000 * TimeScale()) << "the window stayed after the close";
    HWND hBox = corvale.WaitForMessageBox(dwWaitMs + 20000 * TimeScale());
    ASSERT_NE(nullptr, hBox) << "the failure was never told";
    EXPECT_EQ("Failed to open file for write access!", RemoteWindowText(GetDlgItem(hBox, 0xFFFF)));
    EXPECT_FALSE(IsWindowVisible(hMain)) << "the window came back";
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(corvale.hProcess, 0)) << "ended before the box";
    LeftClickAt(CenterOf(GetDlgItem(hBox, IDOK)));
    ProcessResult result = corvale.Finish(10000 * TimeScale());
    EXPECT_TRUE(result.bFinished) << "the program did not end after the box";
    EXPECT_EQ(0u, result.dwExitCode);
    SetFileAttributesA(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::string content;
    ASSERT_TRUE(ReadFileBytes(kept, &content));
    EXPECT_EQ("earlier report\r\n", content);
    EXPECT_EQ(std::vector<std::string>{"kept.txt"}, FolderEntries(corvale.dir));
}

namespace {

// The processor's clock as the registry gives it is taken away while it lives, so that
// General measures it (a second); put back after.
struct ClockMeasured {
    DWORD dwMHz = 0;
    bool bTaken = false;
    ClockMeasured()
    {
        HKEY hKey;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                          0, KEY_QUERY_VALUE | KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
            return;
        DWORD cb = sizeof(dwMHz);
        bTaken = RegQueryValueExA(hKey, "~MHz", NULL, NULL, (BYTE*)&dwMHz, &cb) == ERROR_SUCCESS &&
                 RegDeleteValueA(hKey, "~MHz") == ERROR_SUCCESS;
        RegCloseKey(hKey);
    }
    ~ClockMeasured()
    {
        HKEY hKey;
        if (!bTaken || RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                                     "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                                     KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
            return;
        RegSetValueExA(hKey, "~MHz", 0, REG_DWORD, (const BYTE*)&dwMHz, sizeof(dwMHz));
        RegCloseKey(hKey);
    }
};

}  // namespace

// A close during any kind of gather ends the program at once, every time: a gather cut off
// inside the sockets layer's start-up and host lookups (Socket), the display driver
// (Miscellaneous), the clock's measurement (General, with the registry's clock taken away) or
// the drives' wait (Disk) leaves nothing that holds up the process's end. 20 closes each.
TEST(HangingDrives, ClosingDuringEachKindOfGatherEndsTheProgramAtOnce)
{
    char szHanging[32] = "";
    if (GetEnvironmentVariableA("CORVALE_HANGING_DRIVES", szHanging, sizeof(szHanging)) == 0)
        GTEST_SKIP() << "runs in the prefixes with hanging volumes of tests/drives only";
    const std::string logPath = HangingVolumeFile(szHanging[0], ".hanging-log");
    const DWORD dwIdleMs = IdleCloseMs();
    ASSERT_NE(0u, dwIdleMs) << "a window with nothing under way did not end";
    const int ROUNDS = 20;
    struct Kind {
        const char* pszName;
        int iCategory;  // -1: General, as the window opens
    } kinds[] = {
        {"Socket", 2},
        {"Miscellaneous", 5},
        {"Disk", 4},
        {"General, measuring the clock", -1},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.pszName);
        std::unique_ptr<ClockMeasured> clock;
        if (k.iCategory < 0) {
            clock.reset(new ClockMeasured());
            ASSERT_TRUE(clock->bTaken) << "the registry's clock could not be taken away";
        }
        DWORD dwLongest = 0;
        int iDuring = 0;  // closes made before General was in
        for (int iRound = 1; iRound <= ROUNDS; iRound++) {
            RunningCorvale corvale("close-during", "", nullptr, k.iCategory >= 0);
            ASSERT_NE(nullptr, corvale.hMain) << "round " << iRound;
            DWORD dwClose = 0;
            if (k.iCategory < 0) {
                iDuring += corvale.Pane().empty();
                dwClose = SendClose(corvale);
            } else {
                size_t iLogStart = LogLineCount(logPath);
                ASSERT_NE(0u, ClickCategoryTaken(corvale, k.iCategory))
                    << "round " << iRound << ": the click was never taken";
                if (k.iCategory == 4) {
                    ASSERT_NE(0u, WaitForVolumeAsked(logPath, iLogStart)) << "round " << iRound;
                }
                // Sent at once: a click would first wait out the double-click time.
                dwClose = SendClose(corvale);
            }
            ProcessResult result = corvale.Finish(15000 * TimeScale());
            DWORD dwEnded = GetTickCount() - dwClose;
            dwLongest = std::max(dwLongest, dwEnded);
            EXPECT_TRUE(result.bFinished) << "round " << iRound << ": the program did not end";
            EXPECT_EQ(0u, result.dwExitCode) << "round " << iRound;
            EXPECT_LT(dwEnded, dwIdleMs + 1000 * TimeScale())
                << "round " << iRound << ": the program's end was held up";
        }
        printf("%s: %d closes, the longest ended %lu ms after its close\n", k.pszName, ROUNDS,
               (unsigned long)dwLongest);
        if (k.iCategory < 0) {
            EXPECT_GT(iDuring, ROUNDS / 2) << "General was in before most closes";
        }
    }
}

namespace {

struct ChildQuery {
    HWND hParent;
    std::vector<HWND> children;
};

BOOL CALLBACK CollectChild(HWND hWnd, LPARAM lParam)
{
    ChildQuery* q = (ChildQuery*)lParam;
    if (GetParent(hWnd) == q->hParent && IsWindowVisible(hWnd))
        q->children.push_back(hWnd);
    return TRUE;
}

// Every visible control of a dialog lies whole inside its client area, and the dialog whole on
// the screen.
::testing::AssertionResult ControlsInside(HWND hDialog)
{
    RECT rcClient;
    GetClientRect(hDialog, &rcClient);
    MapWindowPoints(hDialog, NULL, (POINT*)&rcClient, 2);
    ChildQuery q = {hDialog, {}};
    EnumChildWindows(hDialog, CollectChild, (LPARAM)&q);
    if (q.children.empty())
        return ::testing::AssertionFailure() << "no controls found";
    for (HWND hChild : q.children) {
        RECT rc;
        GetWindowRect(hChild, &rc);
        // The About box's etched line runs one dialog unit past its right edge (40 + 234 of
        // 273) at every DPI: a line, nothing to read.
        if ((GetWindowLongW(hChild, GWL_STYLE) & SS_TYPEMASK) == SS_ETCHEDHORZ)
            rc.right = std::min(rc.right, rcClient.right);
        if (rc.left < rcClient.left || rc.top < rcClient.top || rc.right > rcClient.right ||
            rc.bottom > rcClient.bottom)
            return ::testing::AssertionFailure()
                   << "control " << GetDlgCtrlID(hChild) << " (" << rc.left << "," << rc.top
                   << ")-(" << rc.right << "," << rc.bottom << ") outside the client area ("
                   << rcClient.left << "," << rcClient.top << ")-(" << rcClient.right << ","
                   << rcClient.bottom << ")";
    }
    RECT rcWindow;
    GetWindowRect(hDialog, &rcWindow);
    if (rcWindow.left < 0 || rcWindow.top < 0 || rcWindow.right > GetSystemMetrics(SM_CXSCREEN) ||
        rcWindow.bottom > GetSystemMetrics(SM_CYSCREEN))
        return ::testing::AssertionFailure() << "the window is not whole on the screen";
    return ::testing::AssertionSuccess() << q.children.size() << " controls inside";
}

bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

// On a scaled display (the prefix of tests/window/dpi-prefix.sh, at CORVALE_TEST_DPI): the
// program declares itself DPI-aware, so it is drawn at the system's scale, not stretched; the
// window and the About box grow with their font, nothing in them is cut, the pane scrolls
// sideways as far as its scaled text reaches, and the link still takes the hand cursor.
TEST(HighDpi, TheWindowAndTheAboutBoxAreDrawnAtTheSystemsScale)
{
    char szDpi[16] = "";
    if (GetEnvironmentVariableA("CORVALE_TEST_DPI", szDpi, sizeof(szDpi)) == 0)
        GTEST_SKIP() << "runs in the scaled prefix of tests/window/dpi-prefix.sh only";
    const int iDpi = atoi(szDpi);
    // This test reads screen pixels as they are, as the program does.
    typedef BOOL(WINAPI * SetAwareProc)(void);
    SetAwareProc pfnSetAware = (SetAwareProc)(void (*)(void))GetProcAddress(
        GetModuleHandleA("user32.dll"), "SetProcessDPIAware");
    if (pfnSetAware != nullptr)
        pfnSetAware();
    HDC hScreen = GetDC(NULL);
    ASSERT_EQ(iDpi, GetDeviceCaps(hScreen, LOGPIXELSX)) << "the prefix is not at the DPI asked for";
    ReleaseDC(NULL, hScreen);

    RunningCorvale corvale("dpi");
    ASSERT_NE(nullptr, corvale.hMain);

    EXPECT_TRUE(ControlsInside(corvale.hMain));
    // The right column inside its etched frame; the six categories all shown, none scrolled
    // off or cut at the bottom.
    RECT rcFrame;
    GetWindowRect(GetDlgItem(corvale.hMain, 0), &rcFrame);
    for (int iId : {IDC_CATEGORYLIST, IDC_REFRESH, IDC_CLOSE}) {
        RECT rc;
        GetWindowRect(GetDlgItem(corvale.hMain, iId), &rc);
        EXPECT_TRUE(Contains(rcFrame, rc)) << "control " << iId << " outside the frame";
    }
    RECT rcList;
    GetClientRect(corvale.hCategories, &rcList);
    LRESULT count = SendMessageW(corvale.hCategories, LB_GETCOUNT, 0, 0);
    ASSERT_EQ(6, count);
    RECT rcLast;
    ASSERT_NE(LB_ERR, SendMessageW(corvale.hCategories, LB_GETITEMRECT, 5, (LPARAM)&rcLast));
    EXPECT_LE(rcLast.bottom, rcList.bottom) << "Miscellaneous cut off at the bottom";
    EXPECT_EQ(0, SendMessageW(corvale.hCategories, LB_GETTOPINDEX, 0, 0));
    // A line as tall as at 96 DPI (13 pixels) scaled, less a pixel that the font's size may
    // round away: a pane laid out at 96 DPI and stretched by the system would not be.
    const int iScaledLine = MulDiv(13, iDpi, 96) - 1;
    LRESULT itemHeight = SendMessageW(corvale.hPane, LB_GETITEMHEIGHT, 0, 0);
    printf("note: at %d DPI a report line is %d pixels high\n", iDpi, (int)itemHeight);
    EXPECT_GE(itemHeight, iScaledLine) << "report lines drawn at 96 DPI";
    // The pane scrolls sideways as far at this DPI as 2,500 pixels reach at 96.
    EXPECT_EQ(MulDiv(2500, iDpi, 96), SendMessageW(corvale.hPane, LB_GETHORIZONTALEXTENT, 0, 0));

    // The About box: its controls inside it, and the hand over the link.
    PostMessageA(corvale.hMain, WM_COMMAND, IDM_ABOUT, 0);
    HWND hBox = WaitForWindowOf(corvale.dwPid, "#32770", "Tarnwick :: Corvale");
    ASSERT_NE(nullptr, hBox);
    EXPECT_TRUE(ControlsInside(hBox));
    HWND hLink = GetDlgItem(hBox, ABOUTBOX_WEB_ADDRESS);
    ASSERT_NE(nullptr, hLink);
    RECT rcName, rcLink;
    GetWindowRect(GetDlgItem(hBox, ABOUTBOX_NAME), &rcName);
    GetWindowRect(hLink, &rcLink);
    EXPECT_GE(rcLink.bottom - rcLink.top, iScaledLine) << "the link at 96 DPI";
    POINT ptOff = {rcName.left + 2, rcName.top + 2};
    POINT ptOn = {(rcLink.left + rcLink.right) / 2, (rcLink.top + rcLink.bottom) / 2};
    // The arrow away from the link, once the pointer is there.
    MoveMouseTo(ptOff);
    HCURSOR hOff = NULL;
    WaitUntil([&]() {
        CURSORINFO ci;
        ci.cbSize = sizeof(ci);
        POINT now;
        if (!GetCursorPos(&now) || now.x != ptOff.x || now.y != ptOff.y || !GetCursorInfo(&ci))
            return false;
        hOff = ci.hCursor;
        return true;
    }, 5000 * EmulatorSlowdown());
    // The box puts the hand up at each message it handles over the link: wait for it.
    HCURSOR hOn = NULL;
    MoveMouseTo(ptOn);
    WaitUntil([&]() {
        CURSORINFO ci;
        ci.cbSize = sizeof(ci);
        hOn = GetCursorInfo(&ci) ? ci.hCursor : NULL;
        return hOn != NULL && hOn != hOff;
    }, 5000 * EmulatorSlowdown());
    EXPECT_NE(nullptr, hOff);
    EXPECT_NE(hOff, hOn) << "no hand over the link at its scaled place";
    MoveMouseTo(ptOff);
    SendMessageA(hBox, WM_CLOSE, 0, 0);

    PostMessageA(corvale.hMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, corvale.Finish().dwExitCode);
}
