// Vextal_SystemModule: routines of Windows system DLLs that only some runs need, loaded on
// first use instead of at start. A program that never opens a dialog then never pays for
// loading the DLLs behind it (under Wine, comdlg32 alone costs tens of milliseconds).
#pragma once

#include <windows.h>

// The routine pszProc of the system DLL pszDll (a plain file name such as "comdlg32.dll"),
// or null when either cannot be found. A DLL that is not loaded yet is loaded from the system
// folder only, never from the program's or the current folder, and stays loaded; one that the
// process has already loaded is used as it is.
FARPROC GetSystemProcAddress(const char* pszDll, const char* pszProc);
