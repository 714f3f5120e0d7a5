// Vextal_Window: centring windows on the screen or over another window.
#include "Vextal_Window.h"

static BOOL MoveWindowTo(HWND hWnd, int x, int y)
{
    return SetWindowPos(hWnd, NULL, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
}

BOOL CenterWindow(HWND hWnd)
{
    RECT rc;
    if (!GetWindowRect(hWnd, &rc))
        return FALSE;
    int x = (GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top) - GetSystemMetrics(SM_CYCAPTION)) / 2;
    return MoveWindowTo(hWnd, x, y);
}

BOOL CenterOverWindow(HWND hWnd, HWND hWndOther)
{
    if (hWndOther == NULL)
        return CenterWindow(hWnd);
    RECT rcOther;
    RECT rc;
    // A rectangle that cannot be read leaves the window where it is.
    if (!GetWindowRect(hWndOther, &rcOther) || !GetWindowRect(hWnd, &rc))
        return FALSE;
    // Each half is taken on its own, so odd sizes round the way they always have.
    int x = rcOther.right - (rcOther.right - rcOther.left) / 2 - (rc.right - rc.left) / 2;
    int y = rcOther.bottom - (rcOther.bottom - rcOther.top) / 2 - (rc.bottom - rc.top) / 2;
    return MoveWindowTo(hWnd, x, y);
}

BOOL CenterOverParent(HWND hWnd)
{
    return CenterOverWindow(hWnd, GetParent(hWnd));
}

void PaintNothing(HWND hWnd)
{
    PAINTSTRUCT ps;
    BeginPaint(hWnd, &ps);
    EndPaint(hWnd, &ps);
}

void EndModalDialog(HWND hWnd)
{
    EndDialog(hWnd, 0);
    DestroyWindow(hWnd);
    PostMessageA(NULL, WM_NULL, 0, 0);
}

int ScaleForSystemDpi(int iPixels)
{
    HDC hDC = GetDC(NULL);
    if (hDC == NULL)
        return iPixels;
    int iDpi = GetDeviceCaps(hDC, LOGPIXELSX);
    ReleaseDC(NULL, hDC);
    if (iDpi <= 0)
        return iPixels;
    return (iPixels * iDpi + 48) / 96;
}
