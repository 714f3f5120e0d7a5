// File > Save As... of the main window: the whole report into a file the user picks.
#pragma once

#include <windows.h>

// Asks for a file name with the save dialog, asks before replacing a file, writes the whole
// report and tells the outcome in a message box owned by hOwner. Cancelling says nothing.
// True when a report was saved.
bool SaveReportAs(HWND hOwner);

// How the command reads the current directory: GetCurrentDirectoryPath, or a stand-in that a
// test puts here to meet a folder longer than MAX_PATH (which Wine never lets a process have).
extern int (*pfnGetSaveDirectory)(char* pszBuf, int iMaxSz);
