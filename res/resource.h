// Resource identifiers.
#pragma once

#define IDS_APPNAME 1
#define IDS_APPVERSION 2
#define IDS_APPCOPYRIGHT 3

#include "Vextal_About.h"

// The window's manifest (the common controls 6), beside the process's own (1). Not one of the
// ids 1 to 16 that Windows keeps for manifests it reads by itself: it would look for the common
// controls as the module loads (id 2), and Windows XP refuses a file with two of them.
#define IDR_WINDOWMANIFEST 200

#define IDD_MAIN 100
#define IDI_APPICON 101
#define IDM_MAINMENU 104
// The About box and its hand cursor belong to the helper library, which gives their ids.
#define IDD_ABOUT ABOUTBOX_DIALOG
#define IDC_HANDCURSOR ABOUTBOX_HAND_CURSOR

// Controls of the main window.
#define IDC_REPORTLIST 1000
#define IDC_CATEGORYLIST 1004
#define IDC_CLOSE 101
#define IDC_REFRESH 102

// Menu 104, and the About entry added to the system menu.
#define IDM_ABOUT 40004
#define IDM_ADVANCED 40005
#define IDM_CLOSE 40006
#define IDM_SAVEAS 40007
#define IDM_PRINT 40008
#define IDM_SYSABOUT 1000
// The report pane's context menu (and its keys, Ctrl+C and Ctrl+Shift+C).
#define IDM_COPY 40009
#define IDM_COPYREPORT 40010

// The maker's web address: the About box shows this text as its link and opens what the
// link shows, so this is the one place that names it.
#define CORVALE_WEB_ADDRESS "http://www.tarnwick.example/"

// CORVALE_VERSION_NUMBERS, CORVALE_VERSION_TEXT and CORVALE_COPYRIGHT, made by CMake.
#include "CorvaleVersion.h"
