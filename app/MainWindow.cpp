// The main window (window mode).
#include "MainWindow.h"

MainWindowState MainWindow;

INT_PTR CALLBACK MainDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    (void)hWnd;
    (void)uMsg;
    (void)wParam;
    (void)lParam;
    return FALSE;
}

LRESULT CALLBACK CategoryListProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(MainWindow.pfnFormerCategoryListProc, hWnd, uMsg, wParam, lParam);
}
