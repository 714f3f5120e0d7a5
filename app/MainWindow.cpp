// The main window (window mode): dialog 100 with the report pane on the left and the
// category list, Refresh and Close on the right.
#include "MainWindow.h"
#include "App.h"
#include "CopyReport.h"
#include "Report.h"
#include "SaveReport.h"
#include "Vextal_About.h"
#include "Vextal_BackgroundCall.h"
#include "Vextal_Format.h"
#include "Vextal_ListBox.h"
#include "Vextal_String.h"
#include "Vextal_Window.h"
#include "resource.h"

// Wide enough for any report line at 96 DPI; the pane scrolls sideways up to here, scaled to
// the system's DPI as its text is.
#define REPORT_HORIZONTAL_EXTENT 2500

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

// Fills the pane with a category and remembers what it shows.
static void ShowCategory(const char* pszCategory)
{
    ShowInformation(FALSE, MainWindow.hReportList, pszCategory);
    CopyText(MainWindow.ShownCategory, sizeof(MainWindow.ShownCategory), pszCategory);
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

static void CloseMainWindow(HWND hWnd)
{
    EndModalDialog(hWnd);
    ZeroMemory(&MainWindow, sizeof(MainWindow));
}

// Commands come as the whole wParam: only menu items and button clicks (notification code 0)
// are recognised; list box notifications and Esc's IDCANCEL fall through unhandled.
static INT_PTR HandleCommand(HWND hWnd, WPARAM wParam)
{
    switch (wParam) {
    case IDC_CLOSE:
    case IDM_CLOSE:
        CloseMainWindow(hWnd);
        return TRUE;
    case IDC_REFRESH:
        ShowCategory(MainWindow.CurrentCategory);
        return TRUE;
    case IDM_SAVEAS:
        // After a save the window remembers no shown category, so that the next press gathers
        // it afresh; a failed save changed nothing, this memory included.
        if (SaveReportAs(hWnd))
            MainWindow.CurrentCategory[0] = '\0';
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
        CopyWholeReport(hWnd);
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
        // Another program's command that arrives while the drives are waited for would run
        // in the middle of the work that waits, and two fills would share the pane: it runs
        // once that work is done. A close is taken at once.
        if (InBackgroundWait() && wParam != IDC_CLOSE && wParam != IDM_CLOSE) {
            PostMessageA(hWnd, WM_COMMAND, wParam, lParam);
            return TRUE;
        }
        return HandleCommand(hWnd, wParam);
    case WM_CONTEXTMENU:
        // No menu is opened in the middle of the drives' wait: its own loop would run the
        // commands put off until the wait is over.
        if ((HWND)wParam != MainWindow.hReportList || InBackgroundWait())
            return FALSE;
        HandleCommand(hWnd, TrackPaneMenu(hWnd, lParam));
        return TRUE;
    case WM_SYSCOMMAND:
        if (LOWORD(wParam) != IDM_SYSABOUT)
            return FALSE;
        // Nor the About box, whose loop would do the same: it opens after the wait.
        if (InBackgroundWait())
            PostMessageA(hWnd, WM_SYSCOMMAND, wParam, lParam);
        else
            ShowMainAboutBox(hWnd);
        return TRUE;
    case WM_CLOSE:
        CloseMainWindow(hWnd);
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
            CompareTextNoCase(szCategory, MainWindow.CurrentCategory) != 0) {
            ShowCategory(szCategory);
            CopyText(MainWindow.CurrentCategory, sizeof(MainWindow.CurrentCategory), szCategory);
        }
    }
    return lResult;
}
