// The main window: dialog 100 with the report pane and the category list.
#pragma once

#include <windows.h>

// A category name as the window reads it from the category list: 255 characters offered
// (the item's text must fit with its terminator, or the list box helper stops the program)
// into a buffer of 256.
#define CATEGORY_TEXT_SIZE 256

// Everything the main window keeps between messages; zero-filled at start and at close.
struct MainWindowState {
    HMENU hSysMenu;
    HWND hDialog;
    HWND hCategoryList;
    HWND hReportList;
    WNDPROC pfnFormerCategoryListProc;
    HHOOK hKeyHook;
    char CurrentCategory[CATEGORY_TEXT_SIZE];
    // The category whose lines the pane holds: after a save CurrentCategory is empty, but
    // the pane still shows it, and a copy names it.
    char ShownCategory[CATEGORY_TEXT_SIZE];
};

extern MainWindowState MainWindow;

INT_PTR CALLBACK MainDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CategoryListProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
