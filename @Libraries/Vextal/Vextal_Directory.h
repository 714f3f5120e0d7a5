// Vextal_Directory: the Windows, System, temporary and current directories, each read into a
// caller's buffer with the same (buffer, size) form, whatever the order of the Windows call's
// own arguments.
#pragma once

// Each reads one directory into pszBuf (capacity iMaxSz characters, terminator included) and
// returns what the Windows call returns, unchanged:
//   - the path's length without its terminator when it fits;
//   - 0 when the call failed;
//   - when the path does not fit, the size it needs (terminator included), which is larger
//     than iMaxSz.
// The buffer receives the path only when it fits; otherwise it is left as it was.
// A negative iMaxSz is taken as 0 (nothing is written; the size needed comes back).
int GetWindowsDirectoryPath(char* pszBuf, int iMaxSz);
int GetSystemDirectoryPath(char* pszBuf, int iMaxSz);
// GetTempPathA: from TMP, TEMP, USERPROFILE or the Windows directory, ending in a backslash.
int GetTempDirectoryPath(char* pszBuf, int iMaxSz);
int GetCurrentDirectoryPath(char* pszBuf, int iMaxSz);
