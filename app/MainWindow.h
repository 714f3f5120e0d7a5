// The main window: dialog 100 with the report pane and the category list.
#pragma once

#include <windows.h>

// Everything the main window keeps between messages; zero-filled at start and at close.
struct MainWindowState {
    HMENU hSysMenu;
    HWND hDialog;
    HWND hCategoryList;
    HWND hReportList;
    WNDPROC pfnFormerCategoryListProc;
    char CurrentCategory[256];
};

extern MainWindowState MainWindow;

INT_PTR CALLBACK MainDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CategoryListProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
