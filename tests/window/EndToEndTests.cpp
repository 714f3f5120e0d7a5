// Window mode end to end: the real Corvale.exe started without a file name, its window found
// and used with real mouse clicks and key strokes (SendInput), the report pane read from
// outside, and the way it ends seen in its exit code.
#include "Disk.h"
#include "TestSupport.h"
#include "WindowDriver.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <algorithm>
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
HWND WaitForWindowOf(DWORD dwPid, const char* pszClass, const char* pszTitle, DWORD dwTimeoutMs = 10000)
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

    RunningCorvale(const std::string& name, const std::string& tail = "")
    {
        dir = MakeTempDir("e2e-" + name);
        hProcess = StartProcess("\"" + CorvalePath() + "\"" + tail, &dwPid, dir.c_str());
        if (hProcess == NULL)
            return;
        hMain = WaitForWindowOf(dwPid, "#32770", "Corvale", 20000);
        hCategories = GetDlgItem(hMain, IDC_CATEGORYLIST);
        hPane = GetDlgItem(hMain, IDC_REPORTLIST);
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

    // A real click on a category; waits until the pane shows other lines. It is empty
    // meanwhile: Disk leaves it so while it waits for the drives, answering all the while.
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
};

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
        {"system menu Close",
         [](RunningCorvale& c) {
             if (!BringToFront(c.hMain))
                 return false;
             PressKeyWith(VK_MENU, VK_SPACE);
             if (WaitForWindowOf(c.dwPid, "#32768", nullptr, 5000) == NULL)
                 return false;
             PressKey('C');
             return true;
         }},
        {"caption's close button",
         [](RunningCorvale& c) {
             POINT pt;
             if (!FindHitTestPoint(c.hMain, HTCLOSE, &pt))
                 return false;
             LeftClickAt(pt);
             return true;
         }},
        {"Alt+F4",
         [](RunningCorvale& c) {
             if (!BringToFront(c.hMain))
                 return false;
             PressKeyWith(VK_MENU, VK_F4);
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
    LeftClickAt(CenterOf(GetDlgItem(hDlg, IDOK)));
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

// A drive whose volume does not answer (the prefix with a hanging volume that
// tests/drives/start.sh makes from tests/drives/hanging-one.list; CORVALE_HANGING_DRIVES names
// its letter): choosing Disk shows the pane once the drives' wait is over, the window answers
// other programs all the while, and Close ends the program although the volume's calls are
// still stuck.
TEST(HangingDrives, TheWindowAnswersWhileDiskWaitsAndCloseEndsIt)
{
    char szHanging[32] = "";
    if (GetEnvironmentVariableA("CORVALE_HANGING_DRIVES", szHanging, sizeof(szHanging)) == 0)
        GTEST_SKIP() << "runs in the prefixes with hanging volumes of tests/drives only";
    const DWORD dwWaitMs = SystemDiskCalls.dwAnswerWaitMs;
    RunningCorvale corvale("hanging");
    ASSERT_NE(nullptr, corvale.hMain);

    // Asks the pane for its count as another program does, giving up after two seconds (a
    // window that does not look at its messages would keep it for the rest of the wait; two
    // seconds leave room for a machine busy with other work).
    auto paneCount = [&](DWORD_PTR* pCount) {
        return SendMessageTimeoutW(corvale.hPane, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 2000,
                                   pCount) != 0;
    };
    DWORD_PTR count = 0;
    ASSERT_TRUE(paneCount(&count));
    ASSERT_GT(count, 0u) << "General shown at start";

    DWORD dwClick = GetTickCount();
    LeftClickAt(ListItemCenter(corvale.hCategories, 4));
    // The pane is emptied when Disk begins; from then until its lines come the drives are
    // waited for, and every message sent meanwhile must be answered at once.
    int iAnsweredWhileWaiting = 0, iUnanswered = 0;
    bool bWaiting = false;
    for (;;) {
        bool bAnswered = paneCount(&count);
        DWORD_PTR result = 0;
        bAnswered = bAnswered &&
                    SendMessageTimeoutA(corvale.hMain, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result);
        // Before the wait begins the window may be busy starting it on a loaded machine;
        // once it waits, every message must be answered.
        if (!bAnswered && bWaiting)
            iUnanswered++;
        else if (bAnswered && count == 0)
            bWaiting = true;
        if (bWaiting && bAnswered && count > 0)
            break;
        if (bWaiting && bAnswered)
            iAnsweredWhileWaiting++;
        if (GetTickCount() - dwClick > dwWaitMs + 15000)
            break;
        Sleep(100);
    }
    DWORD dwShown = GetTickCount() - dwClick;
    printf("Disk shown %lu ms after the click; %d answers while waiting\n",
           (unsigned long)dwShown, iAnsweredWhileWaiting);
    EXPECT_EQ(0, iUnanswered) << "the window did not answer within two seconds while Disk waited";
    EXPECT_GE(iAnsweredWhileWaiting, 3) << "the window answered nothing while Disk waited";
    EXPECT_LT(dwShown, dwWaitMs + 5000) << "Disk not shown once the wait was over";

    std::vector<std::string> pane = corvale.Pane();
    std::vector<std::string> hangingLines = {std::string("-Drive: ") + szHanging[0] + ":\\",
                                             "Volume Information Error", "",
                                             "Disk Free Space Error", ""};
    EXPECT_NE(pane.end(), std::search(pane.begin(), pane.end(), hangingLines.begin(),
                                      hangingLines.end()))
        << "the hanging drive written as one that cannot be read";
    EXPECT_NE(pane.end(), std::find(pane.begin(), pane.end(), "\t\t Volume Name: Data Volume"))
        << "the drives that answer written in full";

    LeftClickAt(CenterOf(GetDlgItem(corvale.hMain, IDC_CLOSE)));
    ProcessResult result = corvale.Finish(10000);
    EXPECT_TRUE(result.bFinished) << "Close did not end the program";
    EXPECT_EQ(0u, result.dwExitCode);

    // A close sent by another program while Disk waits is answered at once: the window goes,
    // the drives' lines go nowhere, and the program ends when the wait is over.
    RunningCorvale closing("hanging-close");
    ASSERT_NE(nullptr, closing.hMain);
    LeftClickAt(ListItemCenter(closing.hCategories, 4));
    ASSERT_TRUE(WaitUntil([&]() {
        DWORD_PTR n = 1;
        return SendMessageTimeoutW(closing.hPane, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 2000, &n) &&
               n == 0;
    })) << "Disk never began to wait";
    DWORD_PTR closed = 0;
    // Destroying the window takes Wine a while on a busy machine: what counts is that the close
    // is handled during the wait at all.
    EXPECT_TRUE(SendMessageTimeoutA(closing.hMain, WM_CLOSE, 0, 0, SMTO_NORMAL, 10000, &closed))
        << "the close was not answered while Disk waited";
    result = closing.Finish(dwWaitMs + 10000);
    EXPECT_TRUE(result.bFinished) << "a close sent while Disk waited did not end the program";
    EXPECT_EQ(0u, result.dwExitCode);
}
