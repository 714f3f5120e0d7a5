// The main window (window mode): dialog 100 with the report pane on the left and the
// category list, Refresh and Close on the right.
#include "MainWindow.h"
#include "App.h"
#include "CopyReport.h"
#include "Report.h"
#include "SaveReport.h"
#include "WindowGather.h"
#include "Vextal_About.h"
#include "Vextal_Format.h"
#include "Vextal_ListBox.h"
#include "Vextal_String.h"
#include "Vextal_Window.h"
#include "resource.h"

// Wide enough for any report line at 96 DPI; the pane scrolls sideways up to here, scaled to
// the system's DPI as its text is.
#define REPORT_HORIZONTAL_EXTENT 2500

// How long a gather may take before the cursor says the window is busy: a moment, so that the
// quick ones do not make it flicker.
#define BUSY_TIMER_ID 1
#define BUSY_DELAY_MS 250

MainWindowState MainWindow;

static void ShowMainAboutBox(HWND hWnd)
{
    AboutInfo info;
    info.Icon = LoadIconA(AppInstance, MAKEINTRESOURCEA(IDI_APPICON));
    info.Name = AppName;
    info.Version = AppVersion;
    info.Copyright = AppCopyright;
    // When this file was compiled, as the fatal error report gives it: "Mmm dd yyyy", "hh:mm:ss".
    info.BuildDate = __DATE__;
    info.BuildTime = __TIME__;
    info.Owner = hWnd;
    ShowAboutBox(&info);
}

// The cursor over the window as it should be now: the window is asked again which one it wants.
static void RefreshCursor()
{
    POINT pt;
    if (!GetCursorPos(&pt))
        return;
    HWND hUnder = WindowFromPoint(pt);
    if (hUnder == NULL || (hUnder != MainWindow.hDialog && !IsChild(MainWindow.hDialog, hUnder)))
        return;
    LRESULT lHit = SendMessageA(hUnder, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    SendMessageA(hUnder, WM_SETCURSOR, (WPARAM)hUnder, MAKELPARAM(lHit, WM_MOUSEMOVE));
}

// A category on its way to the pane, or the whole report being gathered for Save As or Copy.
static bool GatherUnderWay()
{
    return MainWindow.lPickTicket != 0 || MainWindow.iSaveStep == STEP_GATHERING ||
           MainWindow.iCopyStep == STEP_GATHERING;
}

// A save or a copy the user asked for, from its gather to the message that tells its outcome.
static bool AskedWorkUnderWay()
{
    return MainWindow.iSaveStep == STEP_GATHERING || MainWindow.iSaveStep == STEP_TELLING ||
           MainWindow.iCopyStep == STEP_GATHERING || MainWindow.iCopyStep == STEP_TELLING;
}

// While a gather runs for a longer moment, the cursor over the window is the arrow with the
// hourglass: the window still takes everything, but something is under way.
static void UpdateBusy()
{
    if (MainWindow.hDialog == NULL)
        return;
    if (GatherUnderWay()) {
        if (!MainWindow.bBusyShown && !MainWindow.bBusyTimer)
            MainWindow.bBusyTimer =
                SetTimer(MainWindow.hDialog, BUSY_TIMER_ID, BUSY_DELAY_MS, NULL) != 0;
        return;
    }
    if (MainWindow.bBusyTimer)
        KillTimer(MainWindow.hDialog, BUSY_TIMER_ID);
    MainWindow.bBusyTimer = false;
    if (MainWindow.bBusyShown) {
        MainWindow.bBusyShown = false;
        RefreshCursor();
    }
}

static void ShowBusyNow()
{
    KillTimer(MainWindow.hDialog, BUSY_TIMER_ID);
    MainWindow.bBusyTimer = false;
    if (GatherUnderWay()) {
        MainWindow.bBusyShown = true;
        RefreshCursor();
    }
}

// The pane shows a category's gathered lines and remembers it. Lines that are not whole (no
// memory to hold them) are written into the pane as the sections make them, here.
static void ShowCategoryLines(const char* pszCategory, const GatheredLines* pLines)
{
    if (pLines != NULL && !pLines->bLost)
        ShowGatheredCategory(MainWindow.hReportList, pLines);
    else
        ShowInformation(FALSE, MainWindow.hReportList, pszCategory);
    CopyText(MainWindow.ShownCategory, sizeof(MainWindow.ShownCategory), pszCategory);
    CopyText(MainWindow.CurrentCategory, sizeof(MainWindow.CurrentCategory), pszCategory);
}

// Gathers a category for the pane. Only the last one asked for is shown: each carries a new
// ticket, and the one that comes back with another is let go.
static void GatherForPane(const char* pszCategory)
{
    WindowGather* pGather = NewWindowGather(GATHER_CATEGORY);
    if (pGather == NULL) {
        MainWindow.lPickTicket = 0;
        UpdateBusy();
        ShowCategoryLines(pszCategory, NULL);
        return;
    }
    if (++MainWindow.lLastTicket == 0)
        MainWindow.lLastTicket = 1;
    pGather->lTicket = MainWindow.lLastTicket;
    CopyText(pGather->szName, sizeof(pGather->szName), pszCategory);
    MainWindow.lPickTicket = pGather->lTicket;
    CopyText(MainWindow.PickedCategory, sizeof(MainWindow.PickedCategory), pszCategory);
    StartWindowGather(pGather, MainWindow.hDialog);
    UpdateBusy();
}

// A category chosen in the list. A choice of the category the pane shows, or is about to
// show, changes nothing; a choice of the shown one while another is on its way keeps the pane
// as it is.
static void PickCategory(const char* pszCategory)
{
    if (MainWindow.lPickTicket != 0) {
        if (CompareTextNoCase(pszCategory, MainWindow.PickedCategory) == 0)
            return;
        if (CompareTextNoCase(pszCategory, MainWindow.CurrentCategory) == 0) {
            MainWindow.lPickTicket = 0;
            UpdateBusy();
            return;
        }
    } else if (CompareTextNoCase(pszCategory, MainWindow.CurrentCategory) == 0) {
        return;
    }
    GatherForPane(pszCategory);
}

// Refresh gathers again what the pane shows, or the category on its way to it.
static void RefreshPane()
{
    char szCategory[CATEGORY_TEXT_SIZE];
    CopyText(szCategory, sizeof(szCategory),
             MainWindow.lPickTicket != 0 ? MainWindow.PickedCategory : MainWindow.CurrentCategory);
    GatherForPane(szCategory);
}

// A command that gathers the whole report has ended: one more asked for meanwhile runs now,
// as a command of its own.
static void EndReportCommand(int* piStep, bool* pbAsked, WPARAM wCommand)
{
    *piStep = STEP_NONE;
    UpdateBusy();
    if (*pbAsked && MainWindow.hDialog != NULL) {
        *pbAsked = false;
        PostMessageA(MainWindow.hDialog, WM_COMMAND, wCommand, 0);
    }
}

// File > Save As...: the file is asked for here, the report gathered and written away from the
// window's thread, and the outcome told when it comes back (TakeGathered).
static void SaveReport(HWND hWnd)
{
    if (MainWindow.iSaveStep != STEP_NONE) {
        MainWindow.bSaveAsked = true;
        return;
    }
    MainWindow.iSaveStep = STEP_ASKING;
    char szPath[MAX_PATH];
    if (!AskSavePath(hWnd, szPath)) {
        EndReportCommand(&MainWindow.iSaveStep, &MainWindow.bSaveAsked, IDM_SAVEAS);
        return;
    }
    WindowGather* pGather = NewWindowGather(GATHER_SAVE);
    if (pGather == NULL) {
        // No memory for the gather: the report is written here.
        MainWindow.iSaveStep = STEP_TELLING;
        SaveOutcome outcome = WriteReportFile(szPath);
        if (outcome == SAVE_WRITTEN)
            MainWindow.CurrentCategory[0] = '\0';
        SaySaveOutcome(hWnd, outcome);
        EndReportCommand(&MainWindow.iSaveStep, &MainWindow.bSaveAsked, IDM_SAVEAS);
        return;
    }
    CopyText(pGather->szPath, sizeof(pGather->szPath), szPath);
    MainWindow.iSaveStep = STEP_GATHERING;
    StartWindowGather(pGather, hWnd, &MainWindow.hSaveThread);
    UpdateBusy();
}

// Copy Whole Report: gathered away from the window's thread, put on the clipboard when it
// comes back.
static void CopyReport(HWND hWnd)
{
    if (MainWindow.iCopyStep != STEP_NONE) {
        MainWindow.bCopyAsked = true;
        return;
    }
    WindowGather* pGather = NewWindowGather(GATHER_COPY);
    if (pGather == NULL) {
        MessageBoxA(hWnd, "Could not copy to the clipboard.", AppName, MB_ICONERROR);
        return;
    }
    MainWindow.iCopyStep = STEP_GATHERING;
    StartWindowGather(pGather, hWnd);
    UpdateBusy();
}

// The window goes: what is still queued for it is freed, the dialog ends.
static void EndMainWindow(HWND hWnd)
{
    StopWindowGathers(hWnd);
    if (MainWindow.hSaveThread != NULL)
        CloseHandle(MainWindow.hSaveThread);
    EndModalDialog(hWnd);
    ZeroMemory(&MainWindow, sizeof(MainWindow));
}

// A gather has come back to the window.
static void TakeGathered(HWND hWnd, WindowGather* pGather)
{
    switch (pGather->kind) {
    case GATHER_CATEGORY:
        if (pGather->lTicket != MainWindow.lPickTicket)
            break;  // another category was asked for since
        MainWindow.lPickTicket = 0;
        UpdateBusy();
        ShowCategoryLines(pGather->szName, &pGather->lines);
        break;
    case GATHER_SAVE:
        MainWindow.iSaveStep = STEP_TELLING;
        if (MainWindow.hSaveThread != NULL)
            CloseHandle(MainWindow.hSaveThread);
        MainWindow.hSaveThread = NULL;
        UpdateBusy();
        // After a save the window remembers no shown category, so that the next press gathers
        // it afresh; a failed save changed nothing, this memory included.
        if (pGather->outcome == SAVE_WRITTEN)
            MainWindow.CurrentCategory[0] = '\0';
        // Once the window was closed only a failure is told: the user must not leave thinking
        // the report saved.
        if (!MainWindow.bClosing || pGather->outcome != SAVE_WRITTEN)
            SaySaveOutcome(hWnd, pGather->outcome);
        EndReportCommand(&MainWindow.iSaveStep, &MainWindow.bSaveAsked, IDM_SAVEAS);
        break;
    case GATHER_COPY:
        MainWindow.iCopyStep = STEP_TELLING;
        UpdateBusy();
        CopyReportLines(hWnd, &pGather->lines);
        EndReportCommand(&MainWindow.iCopyStep, &MainWindow.bCopyAsked, IDM_COPYREPORT);
        break;
    }
    FreeWindowGather(pGather);
    if (MainWindow.bClosing && !AskedWorkUnderWay())
        EndMainWindow(hWnd);
}

// Ctrl+C and Ctrl+Shift+C, whichever control of the window has the focus. The dialog's own
// loop passes every message through the message filter hooks before the dialog keys; a key
// taken here goes no further (the category list would take Ctrl+C's character as a search).
static LRESULT CALLBACK CopyKeyHook(int iCode, WPARAM wParam, LPARAM lParam)
{
    MSG* pMsg = (MSG*)lParam;
    if (iCode == MSGF_DIALOGBOX && MainWindow.hDialog != NULL && pMsg->message == WM_KEYDOWN &&
        pMsg->wParam == 'C' &&
        GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 &&
        (pMsg->hwnd == MainWindow.hDialog || IsChild(MainWindow.hDialog, pMsg->hwnd))) {
        WPARAM wCommand = GetKeyState(VK_SHIFT) < 0 ? IDM_COPYREPORT : IDM_COPY;
        PostMessageA(MainWindow.hDialog, WM_COMMAND, wCommand, 0);
        return TRUE;
    }
    return CallNextHookEx(MainWindow.hKeyHook, iCode, wParam, lParam);
}

// The report pane's context menu, at the click, or for a key (lParam -1) at the pane's
// top-left corner. Returns the command chosen, or 0.
static WPARAM TrackPaneMenu(HWND hWnd, LPARAM lParam)
{
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    if (pt.x == -1 && pt.y == -1) {
        RECT rc;
        if (!GetWindowRect(MainWindow.hReportList, &rc))
            return 0;
        pt.x = rc.left;
        pt.y = rc.top;
    }
    HMENU hMenu = CreatePopupMenu();
    if (hMenu == NULL)
        return 0;
    AppendMenuA(hMenu, MF_STRING | (MainWindow.ShownCategory[0] != '\0' ? 0 : MF_GRAYED),
                IDM_COPY, "&Copy\tCtrl+C");
    AppendMenuA(hMenu, MF_STRING, IDM_COPYREPORT, "Copy &Whole Report\tCtrl+Shift+C");
    int iCommand = (int)TrackPopupMenu(hMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON |
                                                  TPM_RETURNCMD | TPM_NONOTIFY,
                                       pt.x, pt.y, 0, hWnd, NULL);
    DestroyMenu(hMenu);
    return iCommand > 0 ? (WPARAM)iCommand : 0;
}

static void InitMainWindow(HWND hWnd)
{
    ZeroMemory(&MainWindow, sizeof(MainWindow));
    MainWindow.hDialog = hWnd;

    MainWindow.hSysMenu = GetSystemMenu(hWnd, FALSE);
    AppendMenuA(MainWindow.hSysMenu, MF_SEPARATOR, 0, NULL);
    AppendMenuA(MainWindow.hSysMenu, MF_STRING, IDM_SYSABOUT, "About");

    SendMessageA(hWnd, WM_SETTEXT, 0, (LPARAM)AppName);
    SendMessageA(hWnd, WM_SETICON, ICON_BIG,
                 (LPARAM)LoadIconA(AppInstance, MAKEINTRESOURCEA(IDI_APPICON)));

    MainWindow.hCategoryList = GetDlgItem(hWnd, IDC_CATEGORYLIST);
    MainWindow.hReportList = GetDlgItem(hWnd, IDC_REPORTLIST);
    FillCategoryList(MainWindow.hCategoryList);

    MainWindow.pfnFormerCategoryListProc = (WNDPROC)SetWindowLongPtrA(
        MainWindow.hCategoryList, GWLP_WNDPROC, (LONG_PTR)CategoryListProc);

    // The first category is chosen the way a user chooses one: a press on the list, which
    // selects the item at (0, 0) and, with nothing shown yet, shows it.
    SelectListBoxItem(MainWindow.hCategoryList, 0);
    SendMessageA(MainWindow.hCategoryList, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    // A press makes the list box take the mouse until the release, which never comes for this
    // one: left holding it, the list would take the user's first click anywhere in the window.
    ReleaseCapture();

    SendMessageA(MainWindow.hReportList, LB_SETHORIZONTALEXTENT,
                 ScaleForSystemDpi(REPORT_HORIZONTAL_EXTENT), 0);
    CenterWindow(hWnd);

    MainWindow.hKeyHook = SetWindowsHookExA(WH_MSGFILTER, CopyKeyHook, NULL, GetCurrentThreadId());
}

// A Close: a save or a copy the user asked for ends first, out of sight (TakeGathered ends the
// window then); a category on its way to the pane, or a command asked for again, is let go.
// A second Close changes nothing.
static void CloseMainWindow(HWND hWnd)
{
    if (MainWindow.bClosing)
        return;
    if (!AskedWorkUnderWay()) {
        EndMainWindow(hWnd);
        return;
    }
    MainWindow.bClosing = true;
    MainWindow.lPickTicket = 0;
    MainWindow.bSaveAsked = MainWindow.bCopyAsked = false;
    ShowWindow(hWnd, SW_HIDE);
}

// The session ends once this message is answered, and the process with it: a save under way
// is waited for here, so that the file is the new report or the earlier one, never a part.
static void EndSession(WPARAM wEnding)
{
    if (wEnding && MainWindow.hSaveThread != NULL)
        WaitForSingleObject(MainWindow.hSaveThread, INFINITE);
}

// Commands come as the whole wParam: only menu items and button clicks (notification code 0)
// are recognised; list box notifications and Esc's IDCANCEL fall through unhandled.
static INT_PTR HandleCommand(HWND hWnd, WPARAM wParam)
{
    // A closed window waiting for a save or a copy takes no more commands.
    if (MainWindow.bClosing)
        return TRUE;
    switch (wParam) {
    case IDC_CLOSE:
    case IDM_CLOSE:
        CloseMainWindow(hWnd);
        return TRUE;
    case IDC_REFRESH:
        RefreshPane();
        return TRUE;
    case IDM_SAVEAS:
        SaveReport(hWnd);
        return TRUE;
    case IDM_PRINT:
        return TRUE;
    case IDM_ABOUT:
        ShowMainAboutBox(hWnd);
        return TRUE;
    case IDM_COPY:
        CopyShownCategory(hWnd, MainWindow.hReportList, MainWindow.ShownCategory);
        return TRUE;
    case IDM_COPYREPORT:
        CopyReport(hWnd);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK MainDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        InitMainWindow(hWnd);
        return TRUE;
    case WM_COMMAND:
        return HandleCommand(hWnd, wParam);
    case WM_CONTEXTMENU:
        if ((HWND)wParam != MainWindow.hReportList)
            return FALSE;
        HandleCommand(hWnd, TrackPaneMenu(hWnd, lParam));
        return TRUE;
    case WM_SYSCOMMAND:
        if (LOWORD(wParam) != IDM_SYSABOUT)
            return FALSE;
        ShowMainAboutBox(hWnd);
        return TRUE;
    case WM_GATHERED:
        TakeGathered(hWnd, (WindowGather*)lParam);
        return TRUE;
    case WM_TIMER:
        if (wParam != BUSY_TIMER_ID)
            return FALSE;
        ShowBusyNow();
        return TRUE;
    case WM_SETCURSOR:
        if (!MainWindow.bBusyShown || LOWORD(lParam) != HTCLIENT)
            return FALSE;
        SetCursor(LoadCursorA(NULL, IDC_APPSTARTING));
        SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_CLOSE:
        CloseMainWindow(hWnd);
        return TRUE;
    case WM_ENDSESSION:
        EndSession(wParam);
        return TRUE;
    case WM_DESTROY:
        // However the window goes, its keys go with it.
        if (MainWindow.hKeyHook != NULL)
            UnhookWindowsHookEx(MainWindow.hKeyHook);
        MainWindow.hKeyHook = NULL;
        return FALSE;
    case WM_PAINT:
        PaintNothing(hWnd);
        return TRUE;
    default:
        return FALSE;
    }
}

// What chooses a category: a left-button press, or a key that moves the selection (the
// arrows, Home, End, Page Up, Page Down, or a typed letter, which goes to the next name that
// begins with it). The second press of a double click (WM_LBUTTONDBLCLK) and a drag with the
// button held choose nothing.
static bool ChoosesCategory(UINT uMsg, WPARAM wParam)
{
    switch (uMsg) {
    case WM_LBUTTONDOWN:
    case WM_CHAR:
        return true;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

// The list box handles the message first, so the selection read afterwards is the item just
// pressed or moved to.
LRESULT CALLBACK CategoryListProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult =
        CallWindowProcA(MainWindow.pfnFormerCategoryListProc, hWnd, uMsg, wParam, lParam);
    if (ChoosesCategory(uMsg, wParam)) {
        char szCategory[CATEGORY_TEXT_SIZE] = "";
        if (GetListBoxItemText(szCategory, CATEGORY_TEXT_SIZE - 1, hWnd) > 0 &&
            MainWindow.hDialog != NULL)
            PickCategory(szCategory);
    }
    return lResult;
}
