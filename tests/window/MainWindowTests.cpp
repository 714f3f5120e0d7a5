// The main window in this process: template 100 and MainDialogProc driven by the messages
// that a user's presses, keys and menu choices send; the list boxes read back.
#include "MainWindowFixture.h"

#include "Report.h"
#include "WindowGather.h"
#include "Vextal_Format.h"

#include <string.h>

TEST_F(MainWindowTest, OpensWithGeneralShownAndTheListFocused)
{
    std::vector<std::string> pane;
    CategoryLines report = ReportModeLines(dir, "General", [&]() { pane = Pane(); });
    EXPECT_TRUE(PaneMatchesReport(pane, report, true));

    EXPECT_EQ("Corvale", WindowText(hMain));
    EXPECT_NE(0, SendMessageA(hMain, WM_GETICON, ICON_BIG, 0)) << "the big icon is set";
    std::vector<std::string> expected(std::begin(Categories), std::end(Categories));
    EXPECT_EQ(expected, ListBoxItems(hCategories)) << "categories in report order, unsorted";
    EXPECT_EQ(0, Selected());
    EXPECT_STREQ("General", MainWindow.CurrentCategory);
    EXPECT_EQ(hCategories, GetFocus());
    EXPECT_EQ(hMain, MainWindow.hDialog);
    EXPECT_EQ(hPane, MainWindow.hReportList);
    EXPECT_EQ(hCategories, MainWindow.hCategoryList);
}

// The synthetic press that shows "General" at start has no release: the list box must not
// be left holding the mouse, or the user's first click anywhere would go to it.
TEST_F(MainWindowTest, StartLeavesNoMouseCapture)
{
    EXPECT_EQ(nullptr, GetCapture());
    AddMarker();
    SendMessageA(GetDlgItem(hMain, IDC_REFRESH), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitForGathers());
    EXPECT_FALSE(HasMarker()) << "Refresh works as the first action";
}

TEST_F(MainWindowTest, TemplateLayout)
{
    struct Control {
        int iId;
        const char* pszClass;
        const char* pszText;
        RECT rcDlu;  // left, top, right, bottom in dialog units
        DWORD dwStyle;
    } controls[] = {
        {IDC_CATEGORYLIST, "ListBox", "", {328, 8, 328 + 59, 8 + 200},
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT |
             LBS_SORT | LBS_NOTIFY},
        {IDC_REFRESH, "Button", "Refresh", {328, 211, 328 + 59, 211 + 14},
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_DEFPUSHBUTTON},
        {IDC_CLOSE, "Button", "Close", {328, 230, 328 + 59, 230 + 14},
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_PUSHBUTTON},
        {IDC_REPORTLIST, "ListBox", "", {4, 4, 4 + 315, 4 + 244},
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOSEL |
             LBS_DISABLENOSCROLL | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS | LBS_SORT |
             LBS_NOTIFY},
        {0, "Static", "", {324, 4, 324 + 67, 4 + 244}, WS_CHILD | WS_VISIBLE | SS_ETCHEDFRAME},
    };
    // Template order is tab order: walk the children in Z order.
    HWND hChild = GetWindow(hMain, GW_CHILD);
    for (const Control& c : controls) {
        SCOPED_TRACE(c.iId);
        ASSERT_NE(nullptr, hChild);
        EXPECT_EQ(c.iId, GetDlgCtrlID(hChild));
        char szClass[32] = "";
        GetClassNameA(hChild, szClass, sizeof(szClass));
        EXPECT_STREQ(c.pszClass, szClass);
        if (c.iId != IDC_CATEGORYLIST && c.iId != IDC_REPORTLIST) {
            EXPECT_EQ(c.pszText, WindowText(hChild));
        }
        // The bits the template sets. In a DS_3DLOOK dialog WS_BORDER becomes a client edge,
        // and a list box shows or hides its own scroll bars.
        DWORD dwStyle = (DWORD)GetWindowLongA(hChild, GWL_STYLE);
        DWORD dwExpected = c.dwStyle;
        DWORD dwExStyle = (DWORD)GetWindowLongA(hChild, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY;
        if (c.dwStyle & WS_BORDER) {
            dwExpected &= ~(WS_BORDER | WS_VSCROLL | WS_HSCROLL);
            EXPECT_EQ((DWORD)WS_EX_CLIENTEDGE, dwExStyle);
        } else {
            EXPECT_EQ(0u, dwExStyle);
        }
        EXPECT_EQ(dwExpected, dwStyle & dwExpected) << std::hex << dwStyle;
        // Position and size are each converted from dialog units on their own.
        RECT rcExpected = {c.rcDlu.left, c.rcDlu.top, c.rcDlu.right - c.rcDlu.left,
                           c.rcDlu.bottom - c.rcDlu.top};
        MapDialogRect(hMain, &rcExpected);
        RECT rc;
        GetWindowRect(hChild, &rc);
        MapWindowPoints(NULL, hMain, (POINT*)&rc, 2);
        EXPECT_EQ(rcExpected.left, rc.left);
        EXPECT_EQ(rcExpected.top, rc.top);
        EXPECT_EQ(rcExpected.right, rc.right - rc.left) << "width";
        EXPECT_EQ(rcExpected.bottom, rc.bottom - rc.top) << "height";
        hChild = GetWindow(hChild, GW_HWNDNEXT);
    }
    EXPECT_EQ(nullptr, hChild) << "no other controls";

    DWORD dwStyle = (DWORD)GetWindowLongA(hMain, GWL_STYLE);
    EXPECT_TRUE(dwStyle & WS_MINIMIZEBOX);
    EXPECT_FALSE(dwStyle & (WS_MAXIMIZEBOX | WS_THICKFRAME)) << "fixed size";
    EXPECT_TRUE(dwStyle & WS_SYSMENU);
}

TEST_F(MainWindowTest, CentredOnTheScreen)
{
    RECT rc;
    GetWindowRect(hMain, &rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - w) / 2, rc.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - h - GetSystemMetrics(SM_CYCAPTION)) / 2, rc.top);
}

TEST_F(MainWindowTest, PressShowsEachCategoryAsReportModeWritesIt)
{
    // General last: it is shown at start, so it is only shown again after another.
    const int order[] = {1, 2, 3, 4, 5, 0};
    for (int i : order) {
        SCOPED_TRACE(Categories[i]);
        std::vector<std::string> pane;
        CategoryLines report = ReportModeLines(dir, Categories[i], [&]() {
            PressCategory(i);
            pane = Pane();
        });
        EXPECT_EQ(i, Selected());
        EXPECT_STREQ(Categories[i], MainWindow.CurrentCategory);
        // Free memory (General) and the used bytes of the build machine's disks (Disk) move
        // both ways while other programs run: those two are compared but for their digits.
        EXPECT_TRUE(PaneMatchesReport(pane, report, i == 0 || i == 4));
    }
}

TEST_F(MainWindowTest, PressOnTheShownCategoryOrADoubleClickShowsNothing)
{
    struct Case {
        const char* pszName;
        const char* pszCurrent;  // CurrentCategory before the press
        int iSelectedBefore;
        int iItem;
        UINT uMsg;
    } cases[] = {
        {"press on the shown category", "General", 0, 0, WM_LBUTTONDOWN},
        {"same name in other letter case", "gENERAL", 0, 0, WM_LBUTTONDOWN},
        // BIOS highlighted by the keyboard, General shown: only a press may show BIOS.
        {"second press of a double click", "General", 1, 1, WM_LBUTTONDBLCLK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        SendMessageA(hCategories, LB_SETCURSEL, (WPARAM)c.iSelectedBefore, 0);
        CopyText(MainWindow.CurrentCategory, sizeof(MainWindow.CurrentCategory), c.pszCurrent);
        AddMarker();
        PressCategoryOnly(c.iItem, c.uMsg);
        EXPECT_EQ(0, MainWindow.lPickTicket) << "a gather was started";
        EXPECT_TRUE(HasMarker()) << "the pane was refilled";
        EXPECT_STREQ(c.pszCurrent, MainWindow.CurrentCategory);
    }
    // The control: a plain press on the highlighted BIOS does show it.
    PressCategory(1);
    EXPECT_FALSE(HasMarker());
    EXPECT_STREQ("BIOS", MainWindow.CurrentCategory);
}

TEST_F(MainWindowTest, KeysThatMoveTheSelectionShowTheCategory)
{
    // The messages the list box gets for each key, from General: every step lands on another
    // category, which the pane must then show and the window remember.
    struct Step {
        const char* pszName;
        UINT uMsg;
        WPARAM wParam;
        int iExpected;
    } steps[] = {
        {"Down", WM_KEYDOWN, VK_DOWN, 1},       {"End", WM_KEYDOWN, VK_END, 5},
        {"Up", WM_KEYDOWN, VK_UP, 4},           {"Home", WM_KEYDOWN, VK_HOME, 0},
        {"Page Down", WM_KEYDOWN, VK_NEXT, 5},  {"Page Up", WM_KEYDOWN, VK_PRIOR, 0},
        {"Right", WM_KEYDOWN, VK_RIGHT, 1},     {"Left", WM_KEYDOWN, VK_LEFT, 0},
        {"letter s", WM_CHAR, 's', 2},          {"letter E", WM_CHAR, 'E', 3},
    };
    SetFocus(hCategories);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pszName);
        AddMarker();
        SendMessageA(hCategories, step.uMsg, step.wParam, 0);
        EXPECT_TRUE(WaitForGathers());
        EXPECT_EQ(step.iExpected, Selected());
        EXPECT_STREQ(Categories[step.iExpected], MainWindow.CurrentCategory);
        EXPECT_FALSE(HasMarker()) << "the pane was not refilled";
        EXPECT_TRUE(HasBlockHeaders(Categories[step.iExpected], Pane()));
    }

    // Keys that move nothing show nothing: Up on the first item, a letter no name begins with,
    // a key the list box does not use.
    SendMessageA(hCategories, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_TRUE(WaitForGathers());
    struct Still {
        const char* pszName;
        UINT uMsg;
        WPARAM wParam;
    } stills[] = {{"Up at the top", WM_KEYDOWN, VK_UP},
                  {"letter x", WM_CHAR, 'x'},
                  {"F5", WM_KEYDOWN, VK_F5}};
    for (const Still& still : stills) {
        SCOPED_TRACE(still.pszName);
        AddMarker();
        SendMessageA(hCategories, still.uMsg, still.wParam, 0);
        EXPECT_EQ(0, MainWindow.lPickTicket) << "a gather was started";
        EXPECT_EQ(0, Selected());
        EXPECT_TRUE(HasMarker()) << "the pane was refilled";
        EXPECT_STREQ("General", MainWindow.CurrentCategory);
    }

    // After a save nothing is remembered: a key shows the highlighted category even when the
    // selection stays where it is, as a press on it does.
    MainWindow.CurrentCategory[0] = '\0';
    AddMarker();
    SendMessageA(hCategories, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_TRUE(WaitForGathers());
    EXPECT_FALSE(HasMarker());
    EXPECT_TRUE(HasBlockHeaders("General", Pane()));
    EXPECT_STREQ("General", MainWindow.CurrentCategory);
}

TEST_F(MainWindowTest, RefreshGathersTheShownCategoryAgain)
{
    PressCategory(4);  // Disk
    AddMarker();
    std::vector<std::string> pane;
    CategoryLines report = ReportModeLines(dir, "Disk", [&]() {
        SendMessageA(GetDlgItem(hMain, IDC_REFRESH), BM_CLICK, 0, 0);
        EXPECT_TRUE(WaitForGathers());
        pane = Pane();
    });
    EXPECT_TRUE(PaneMatchesReport(pane, report, true)) << "used bytes may move meanwhile";
    EXPECT_STREQ("Disk", MainWindow.CurrentCategory);

    // With nothing remembered (as after a save), Refresh empties the pane.
    MainWindow.CurrentCategory[0] = '\0';
    SendMessageA(GetDlgItem(hMain, IDC_REFRESH), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitForGathers());
    EXPECT_TRUE(Pane().empty());
}

// Categories are gathered away from the window, and only the last one chosen reaches the pane:
// each choice replaces the one on its way, a choice of the shown category while another is
// on its way keeps the pane as it is, and Refresh gathers the category on its way.
TEST_F(MainWindowTest, TheLastCategoryChosenIsTheOneShown)
{
    struct Case {
        const char* pszName;
        std::vector<int> presses;  // without a look at the window's messages in between
        bool bRefresh;             // Refresh after the presses
        const char* pszShown;
    } cases[] = {
        {"three choices in a row", {1, 2, 5}, false, "Miscellaneous"},
        {"back to the shown one", {4, 0}, false, "General"},
        {"Refresh while one is on its way", {3}, true, "Environment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        PressCategory(0);
        AddMarker();
        for (int i : c.presses)
            PressCategoryOnly(i);
        if (c.bRefresh)
            SendMessageA(hMain, WM_COMMAND, IDC_REFRESH, 0);
        ASSERT_TRUE(WaitForGathers());
        // The gathers let go of may still come back: they must change nothing.
        PumpMessages(1500);
        EXPECT_STREQ(c.pszShown, MainWindow.CurrentCategory);
        EXPECT_STREQ(c.pszShown, MainWindow.ShownCategory);
        // Never two categories, nor one twice: the pane holds as many lines as one fill.
        std::string shown = c.pszShown;
        EXPECT_EQ(shown == "General" && !c.bRefresh, HasMarker()) << "refilled or not";
        std::vector<std::string> pane = Pane();
        if (HasMarker())
            pane.pop_back();
        EXPECT_TRUE(HasBlockHeaders(c.pszShown, pane));
        if (shown != "General") {
            GatheredLines lines = {};
            ASSERT_TRUE(GatherCategory(&lines, c.pszShown));
            int iCount = 0;
            for (int i = 0; i < lines.iUsed; i += (int)strlen(lines.pText + i) + 1)
                iCount++;
            FreeGatheredLines(&lines);
            EXPECT_EQ((size_t)iCount, pane.size());
        }
    }
}

// While a gather takes longer than a moment, the cursor over the window is the arrow with the
// hourglass; once it is in, the cursor is the window's own again. (The gather's answer is a
// message: held in the queue, it keeps the gather under way for as long as the test likes.)
TEST_F(MainWindowTest, TheCursorSaysSoWhileAGatherIsUnderWay)
{
    const HCURSOR hBusy = LoadCursorA(NULL, IDC_APPSTARTING);
    auto cursorOverPane = [&]() {
        SendMessageA(hPane, WM_SETCURSOR, (WPARAM)hPane, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    EXPECT_NE(hBusy, cursorOverPane()) << "busy with nothing under way";
    PressCategoryOnly(1);
    EXPECT_NE(hBusy, cursorOverPane()) << "busy at once: quick gathers would flicker";
    // Only the timer is let through, not the gather's answer.
    DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < 600) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, WM_TIMER, WM_TIMER, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(10);
    }
    EXPECT_NE(0, MainWindow.lPickTicket) << "the gather's answer got through";
    EXPECT_EQ(hBusy, cursorOverPane()) << "not busy while BIOS is on its way";
    ASSERT_TRUE(WaitForGathers());
    EXPECT_NE(hBusy, cursorOverPane()) << "still busy once BIOS is in";
    EXPECT_TRUE(HasBlockHeaders("BIOS", Pane()));
}

TEST_F(MainWindowTest, EscapeAndEnterDoNotClose)
{
    SetFocus(hCategories);
    AddMarker();
    PostMessageA(hCategories, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(hCategories, WM_KEYUP, VK_ESCAPE, 0);
    PumpMessages(100);
    EXPECT_TRUE(IsWindow(hMain)) << "Esc";
    EXPECT_TRUE(HasMarker()) << "Esc does nothing at all";

    // Enter presses the default button, Refresh.
    PostMessageA(hCategories, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(hCategories, WM_KEYUP, VK_RETURN, 0);
    PumpMessages(100);
    EXPECT_TRUE(IsWindow(hMain)) << "Enter";
    EXPECT_TRUE(WaitForGathers());
    EXPECT_FALSE(HasMarker()) << "Enter refreshed";

    for (WPARAM id : {(WPARAM)IDOK, (WPARAM)IDCANCEL}) {
        SendMessageA(hMain, WM_COMMAND, id, 0);
        EXPECT_TRUE(IsWindow(hMain)) << "WM_COMMAND " << id;
    }
    EXPECT_EQ(FALSE, MainDialogProc(hMain, WM_COMMAND, IDCANCEL, 0)) << "left unhandled";
}

TEST_F(MainWindowTest, EachWayToCloseEndsTheWindowAndClearsItsState)
{
    struct Case {
        const char* pszName;
        std::function<void(HWND)> close;
    } cases[] = {
        {"Close button", [](HWND h) { SendMessageA(GetDlgItem(h, IDC_CLOSE), BM_CLICK, 0, 0); }},
        {"File > Close", [](HWND h) { SendMessageA(h, WM_COMMAND, IDM_CLOSE, 0); }},
        {"system menu Close", [](HWND h) { SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"WM_CLOSE (caption's close box)", [](HWND h) { SendMessageA(h, WM_CLOSE, 0, 0); }},
    };
    MainWindowState zero;
    memset(&zero, 0, sizeof(zero));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        if (!IsWindow(hMain))
            OpenMainWindow();
        ASSERT_TRUE(IsWindow(hMain));
        c.close(hMain);
        PumpMessages(20);
        EXPECT_FALSE(IsWindow(hMain));
        EXPECT_EQ(0, memcmp(&zero, &MainWindow, sizeof(zero))) << "state cleared";
    }
}

TEST_F(MainWindowTest, MenuBarAndSystemMenu)
{
    HMENU hMenu = GetMenu(hMain);
    ASSERT_NE(nullptr, hMenu);
    struct Item {
        HMENU hMenu;
        int iPos;
        const char* pszText;  // null: separator
        UINT uId;
        bool bGrayed;
        bool bPopup;
    };
    HMENU hFile = GetSubMenu(hMenu, 0);
    HMENU hHelp = GetSubMenu(hMenu, 2);
    Item items[] = {
        {hMenu, 0, "File", 0, false, true},
        {hMenu, 1, "Advanced", IDM_ADVANCED, true, false},
        {hMenu, 2, "Help", 0, false, true},
        {hFile, 0, "Save As...", IDM_SAVEAS, false, false},
        {hFile, 1, "Print", IDM_PRINT, true, false},
        {hFile, 2, nullptr, 0, false, false},
        {hFile, 3, "Close", IDM_CLOSE, false, false},
        {hHelp, 0, "About", IDM_ABOUT, false, false},
    };
    EXPECT_EQ(3, GetMenuItemCount(hMenu));
    EXPECT_EQ(4, GetMenuItemCount(hFile));
    EXPECT_EQ(1, GetMenuItemCount(hHelp));
    for (const Item& it : items) {
        SCOPED_TRACE(it.pszText ? it.pszText : "separator");
        char szText[64] = "";
        MENUITEMINFOA mii;
        ZeroMemory(&mii, sizeof(mii));
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        mii.dwTypeData = szText;
        mii.cch = sizeof(szText);
        ASSERT_TRUE(GetMenuItemInfoA(it.hMenu, (UINT)it.iPos, TRUE, &mii));
        if (it.pszText == nullptr) {
            EXPECT_TRUE(mii.fType & MFT_SEPARATOR);
            continue;
        }
        EXPECT_STREQ(it.pszText, szText);
        EXPECT_EQ(it.bGrayed, (mii.fState & MFS_GRAYED) != 0);
        EXPECT_EQ(it.bPopup, mii.hSubMenu != NULL);
        if (!it.bPopup) {
            EXPECT_EQ(it.uId, mii.wID);
        }
    }

    HMENU hSys = GetSystemMenu(hMain, FALSE);
    int n = GetMenuItemCount(hSys);
    ASSERT_GE(n, 2);
    char szText[32] = "";
    GetMenuStringA(hSys, (UINT)(n - 1), szText, sizeof(szText), MF_BYPOSITION);
    EXPECT_STREQ("About", szText);
    EXPECT_EQ((UINT)IDM_SYSABOUT, GetMenuItemID(hSys, n - 1));
    EXPECT_TRUE(GetMenuState(hSys, (UINT)(n - 2), MF_BYPOSITION) & MF_SEPARATOR);
}

TEST_F(MainWindowTest, PrintAndAdvancedDoNothing)
{
    AddMarker();
    for (WPARAM id : {(WPARAM)IDM_PRINT, (WPARAM)IDM_ADVANCED}) {
        SendMessageA(hMain, WM_COMMAND, id, 0);
        PumpMessages(20);
        EXPECT_TRUE(IsWindow(hMain)) << id;
        EXPECT_TRUE(HasMarker()) << id;
        EXPECT_EQ(nullptr, WaitForTopWindow(0, "#32770", nullptr, hMain, 300)) << "no box for " << id;
    }
}

TEST_F(MainWindowTest, ReportPaneScrollsSidewaysTo2500Pixels)
{
    EXPECT_EQ(2500, SendMessageA(hPane, LB_GETHORIZONTALEXTENT, 0, 0));
    SCROLLINFO si;
    ZeroMemory(&si, sizeof(si));
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(hPane, SB_HORZ, &si));
    EXPECT_EQ(2499, si.nMax);
    SendMessageA(hPane, WM_HSCROLL, SB_RIGHT, 0);
    RECT rc;
    GetClientRect(hPane, &rc);
    EXPECT_EQ(2500 - rc.right, GetScrollPos(hPane, SB_HORZ)) << "the last pixel column reached";
}

// The process heap's blocks in use, in bytes.
static SIZE_T HeapBytesInUse()
{
    SIZE_T cbUsed = 0;
    PROCESS_HEAP_ENTRY entry;
    entry.lpData = NULL;
    HANDLE hHeap = GetProcessHeap();
    HeapLock(hHeap);
    while (HeapWalk(hHeap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            cbUsed += entry.cbData;
    HeapUnlock(hHeap);
    return cbUsed;
}

// A gather that came back but was not yet taken when the window goes is freed with it: over
// many closes, each with a category's gather waiting in the queue, the heap does not grow by a
// gather a close.
TEST_F(MainWindowTest, AGatherStillQueuedWhenTheWindowGoesIsFreed)
{
    const int ROUNDS = 40, WARM_UP = 5;
    SIZE_T cbAfterWarmUp = 0;
    for (int iRound = 1; iRound <= ROUNDS; iRound++) {
        if (!IsWindow(hMain))
            OpenMainWindow();
        PressCategoryOnly(1);
        // Waited for without taking any message, so that it stays in the queue.
        MSG msg;
        DWORD dwStart = GetTickCount();
        bool bQueued = false;
        while (!(bQueued = PeekMessageA(&msg, hMain, WM_GATHERED, WM_GATHERED, PM_NOREMOVE) != 0) &&
               GetTickCount() - dwStart < 10000 * EmulatorSlowdown())
            Sleep(5);
        ASSERT_TRUE(bQueued) << "round " << iRound << ": BIOS never came back";
        SendMessageA(hMain, WM_CLOSE, 0, 0);
        ASSERT_FALSE(IsWindow(hMain));
        if (iRound == WARM_UP)
            cbAfterWarmUp = HeapBytesInUse();
    }
    SIZE_T cbEnd = HeapBytesInUse();
    long lGrowth = (long)cbEnd - (long)cbAfterWarmUp;
    printf("the heap grew %ld bytes over %d closes with a gather queued\n", lGrowth,
           ROUNDS - WARM_UP);
    EXPECT_LT(lGrowth, (long)((ROUNDS - WARM_UP) * sizeof(WindowGather) / 4))
        << "a gather's record was left behind by each close";
}
