// Vextal_About: the maker's About box. The caller describes the application in an AboutInfo
// and calls ShowAboutBox; the box runs dialog template ABOUTBOX_DIALOG of the program's own
// module, whose control ABOUTBOX_WEB_ADDRESS shows the maker's web address as a link.
// The ids are plain defines so that the resource script can include this header.
#pragma once

#define ABOUTBOX_DIALOG 146
#define ABOUTBOX_HAND_CURSOR 110

#define ABOUTBOX_ICON 1004
#define ABOUTBOX_NAME 1005
#define ABOUTBOX_VERSION 1006
#define ABOUTBOX_COPYRIGHT 1007
#define ABOUTBOX_OK 1008
#define ABOUTBOX_BUILD 1009
#define ABOUTBOX_WEB_ADDRESS 1000

#ifndef RC_INVOKED

#include <windows.h>

// What the box shows. The record and its texts belong to the caller and must stay valid
// until ShowAboutBox returns.
struct AboutInfo {
    const char* BuildDate;
    const char* BuildTime;
    const char* Copyright;
    const char* Version;
    const char* Name;
    HICON Icon;
    HWND Owner;  // null: the active window
};

// Runs the box modally over its owner, centred over it; returns TRUE once it is closed.
BOOL ShowAboutBox(const AboutInfo* pInfo);

INT_PTR CALLBACK AboutDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Sets the text and background colours of hDC and returns a solid brush of crBack for the
// control's background. The brush of the previous call is deleted; the last one lives on.
HBRUSH ColorStaticText(COLORREF crText, COLORREF crBack, HDC hDC);

// True when the mouse cursor lies inside hWnd's window rectangle (right and bottom edges
// excluded).
BOOL IsMouseOverWindow(HWND hWnd);

// How a release over the link opens the web address: ShellExecuteA unless replaced (tests
// put a recorder here so that no browser starts). The address is the link's own text.
typedef HINSTANCE(WINAPI* ShellExecuteProc)(HWND hWnd, LPCSTR pszVerb, LPCSTR pszFile,
                                            LPCSTR pszParameters, LPCSTR pszDirectory,
                                            INT nShowCmd);
extern ShellExecuteProc pfnAboutShellExecute;

#endif
