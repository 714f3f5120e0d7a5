// Resource identifiers.
#pragma once

#define IDS_APPNAME 1
#define IDS_APPVERSION 2
#define IDS_APPCOPYRIGHT 3

#define IDD_MAIN 100
#define IDI_APPICON 101
#define IDM_MAINMENU 104
#define IDD_ABOUT 146
#define IDC_HANDCURSOR 110

#define CORVALE_VERSION_NUMBERS 1, 0, 1, 9
#define CORVALE_VERSION_TEXT "1.0.1.9"
