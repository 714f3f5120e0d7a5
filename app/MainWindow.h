// The main window: dialog 100 with the report pane and the category list.
#pragma once

#include "Report.h"  // CATEGORY_TEXT_SIZE

#include <windows.h>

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
    // The category being gathered for the pane, while lPickTicket is not 0: the gather that
    // carries that ticket is the one shown; any other that comes back is let go.
    char PickedCategory[CATEGORY_TEXT_SIZE];
    LONG lPickTicket;
    LONG lLastTicket;
    // Where a save and a copy of the whole report are (a CommandStep each), and whether one
    // more was asked for meanwhile: it runs once the first has ended.
    int iSaveStep, iCopyStep;
    bool bSaveAsked, bCopyAsked;
    bool bBusyTimer;  // the wait before the cursor says the window is busy is running
    bool bBusyShown;  // the cursor says so
    // Closed while a save or a copy was under way: the window is hidden and ends once they
    // have ended. The save's thread, while it runs, for the session's end to wait on.
    bool bClosing;
    HANDLE hSaveThread;
};

// The steps of a command that gathers the whole report: asking the user, gathering away from
// the window's thread, telling the outcome.
enum CommandStep { STEP_NONE, STEP_ASKING, STEP_GATHERING, STEP_TELLING };

extern MainWindowState MainWindow;

INT_PTR CALLBACK MainDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CategoryListProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
