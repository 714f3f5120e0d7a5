// File > Save As... of the main window: the whole report into a file the user picks. The
// window asks for the file here, has the report gathered and written away from its thread,
// and tells the outcome here.
#pragma once

#include "Report.h"  // SaveOutcome

#include <windows.h>

// Asks for a file name with the save dialog and asks before replacing a file. True with the
// chosen path in szPath (MAX_PATH characters); false, saying nothing, when the user cancelled
// or the current folder could not be read.
bool AskSavePath(HWND hOwner, char* pszPath);

// Tells how the save ended in a message box owned by hOwner.
void SaySaveOutcome(HWND hOwner, SaveOutcome outcome);

// How the command reads the current directory: GetCurrentDirectoryPath, or a stand-in that a
// test puts here to meet a folder longer than MAX_PATH (which Wine never lets a process have).
extern int (*pfnGetSaveDirectory)(char* pszBuf, int iMaxSz);
