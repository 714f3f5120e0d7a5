// Vextal_About: the About box with its link to the maker's web site.
#include "Vextal_About.h"
#include "Vextal_Format.h"
#include "Vextal_SystemModule.h"
#include "Vextal_Window.h"

#include <shellapi.h>

// The link's text colour: pure blue (COLORREF is 0x00BBGGRR).
#define LINK_TEXT_COLOR 0xFF0000

// ShellExecuteA, with shell32 loaded only when a link is really opened.
static HINSTANCE WINAPI SystemShellExecute(HWND hWnd, LPCSTR pszVerb, LPCSTR pszFile,
                                           LPCSTR pszParameters, LPCSTR pszDirectory,
                                           INT nShowCmd)
{
    ShellExecuteProc pfnShellExecute = (ShellExecuteProc)(void (*)(void))GetSystemProcAddress(
        "shell32.dll", "ShellExecuteA");
    if (pfnShellExecute == NULL)
        return NULL;
    return pfnShellExecute(hWnd, pszVerb, pszFile, pszParameters, pszDirectory, nShowCmd);
}

ShellExecuteProc pfnAboutShellExecute = SystemShellExecute;

// One box at a time: what it needs between messages.
struct AboutBoxState {
    const AboutInfo* pInfo;
    HINSTANCE hModule;
    HWND hDialog;
    HWND hIcon;
    HWND hName;
    HWND hVersion;
    HWND hBuild;
    HWND hCopyright;
    HWND hWebAddress;
    HCURSOR hHandCursor;
    COLORREF crButtonFace;
};

static AboutBoxState AboutBox;

static HBRUSH LastStaticBrush;

BOOL ShowAboutBox(const AboutInfo* pInfo)
{
    AboutBox.pInfo = pInfo;
    HWND hOwner = pInfo->Owner != NULL ? pInfo->Owner : GetActiveWindow();
    AboutBox.hModule = GetModuleHandleA(NULL);
    DialogBoxParamA(AboutBox.hModule, MAKEINTRESOURCEA(ABOUTBOX_DIALOG), hOwner, AboutDialogProc,
                    0);
    return TRUE;
}

HBRUSH ColorStaticText(COLORREF crText, COLORREF crBack, HDC hDC)
{
    if (LastStaticBrush != NULL)
        DeleteObject(LastStaticBrush);
    LastStaticBrush = CreateSolidBrush(crBack);
    SetTextColor(hDC, crText);
    SetBkColor(hDC, crBack);
    return LastStaticBrush;
}

BOOL IsMouseOverWindow(HWND hWnd)
{
    RECT rc;
    POINT pt;
    if (!GetWindowRect(hWnd, &rc) || !GetCursorPos(&pt))
        return FALSE;
    return PtInRect(&rc, pt);
}

static void InitAboutBox(HWND hWnd)
{
    const AboutInfo* pInfo = AboutBox.pInfo;
    AboutBox.hDialog = hWnd;
    AboutBox.hHandCursor = LoadCursorA(AboutBox.hModule, MAKEINTRESOURCEA(ABOUTBOX_HAND_CURSOR));
    AboutBox.crButtonFace = GetSysColor(COLOR_BTNFACE);

    char szText[255];
    FormatText(szText, sizeof(szText), "Tarnwick :: %s", pInfo->Name);
    SendMessageA(hWnd, WM_SETTEXT, 0, (LPARAM)szText);

    AboutBox.hName = GetDlgItem(hWnd, ABOUTBOX_NAME);
    AboutBox.hVersion = GetDlgItem(hWnd, ABOUTBOX_VERSION);
    AboutBox.hBuild = GetDlgItem(hWnd, ABOUTBOX_BUILD);
    AboutBox.hCopyright = GetDlgItem(hWnd, ABOUTBOX_COPYRIGHT);
    AboutBox.hIcon = GetDlgItem(hWnd, ABOUTBOX_ICON);
    AboutBox.hWebAddress = GetDlgItem(hWnd, ABOUTBOX_WEB_ADDRESS);

    SendMessageA(AboutBox.hIcon, STM_SETIMAGE, IMAGE_ICON, (LPARAM)pInfo->Icon);
    SendMessageA(AboutBox.hName, WM_SETTEXT, 0, (LPARAM)pInfo->Name);
    SendMessageA(AboutBox.hVersion, WM_SETTEXT, 0, (LPARAM)pInfo->Version);
    FormatText(szText, sizeof(szText), "%s - %s", pInfo->BuildDate, pInfo->BuildTime);
    SendMessageA(AboutBox.hBuild, WM_SETTEXT, 0, (LPARAM)szText);
    SendMessageA(AboutBox.hCopyright, WM_SETTEXT, 0, (LPARAM)pInfo->Copyright);

    CenterOverParent(hWnd);
}

// The statics have no SS_NOTIFY, so the mouse messages over the link come to the box itself;
// the cursor is asked for where it is now. Every mouse move puts the hand up again, after
// the default handling has put the arrow back.
static void CheckLink(UINT uMsg)
{
    if (!IsMouseOverWindow(AboutBox.hWebAddress))
        return;
    SetCursor(AboutBox.hHandCursor);
    if (uMsg == WM_LBUTTONUP) {
        // The address is the link's own text, so what is shown is what opens.
        char szAddress[MAX_PATH] = "";
        GetWindowTextA(AboutBox.hWebAddress, szAddress, sizeof(szAddress));
        pfnAboutShellExecute(NULL, "Open", szAddress, NULL, NULL, SW_SHOWNORMAL);
    }
}

static void CloseAboutBox(HWND hWnd)
{
    EndModalDialog(hWnd);
}

INT_PTR CALLBACK AboutDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_INITDIALOG) {
        InitAboutBox(hWnd);
        return TRUE;
    }

    CheckLink(uMsg);

    switch (uMsg) {
    case WM_CTLCOLORSTATIC:
        if ((HWND)lParam != AboutBox.hWebAddress)
            return 0;
        return (INT_PTR)ColorStaticText(LINK_TEXT_COLOR, AboutBox.crButtonFace, (HDC)wParam);
    case WM_COMMAND:
        // Only the OK button (or Enter, which presses it); Esc's IDCANCEL is left alone.
        if (wParam != ABOUTBOX_OK)
            return FALSE;
        CloseAboutBox(hWnd);
        return TRUE;
    case WM_PAINT:
        PaintNothing(hWnd);
        return TRUE;
    case WM_DESTROY:
        // The control handles go too: the messages that still come while the window is torn
        // down must not test the cursor against a handle that another window may get.
        AboutBox.hModule = NULL;
        AboutBox.hDialog = NULL;
        AboutBox.hIcon = AboutBox.hName = AboutBox.hVersion = NULL;
        AboutBox.hBuild = AboutBox.hCopyright = AboutBox.hWebAddress = NULL;
        return TRUE;
    case WM_CLOSE:
        CloseAboutBox(hWnd);
        return TRUE;
    default:
        return FALSE;
    }
}
