// The main window (window mode): dialog 100 with the report pane on the left and the
// category list, Refresh and Close on the right.
#include "MainWindow.h"
#include "App.h"
#include "Report.h"
#include "SaveReport.h"
#include "Vextal_About.h"
#include "Vextal_Format.h"
#include "Vextal_ListBox.h"
#include "Vextal_String.h"
#include "Vextal_Window.h"
#include "resource.h"

// Wide enough for any report line; the pane scrolls sideways up to here.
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

    SendMessageA(MainWindow.hReportList, LB_SETHORIZONTALEXTENT, REPORT_HORIZONTAL_EXTENT, 0);
    CenterWindow(hWnd);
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
        ShowInformation(FALSE, MainWindow.hReportList, MainWindow.CurrentCategory);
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
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK MainDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (uMsg) {
    case WM_INITDIALOG:
        InitMainWindow(hWnd);
        return TRUE;
    case WM_COMMAND:
        return HandleCommand(hWnd, wParam);
    case WM_SYSCOMMAND:
        if (LOWORD(wParam) != IDM_SYSABOUT)
            return FALSE;
        ShowMainAboutBox(hWnd);
        return TRUE;
    case WM_CLOSE:
        CloseMainWindow(hWnd);
        return TRUE;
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
            ShowInformation(FALSE, MainWindow.hReportList, szCategory);
            CopyText(MainWindow.CurrentCategory, sizeof(MainWindow.CurrentCategory), szCategory);
        }
    }
    return lResult;
}
