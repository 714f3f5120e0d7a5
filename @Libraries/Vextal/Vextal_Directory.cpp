// Vextal_Directory: the four system directories in one (buffer, size) form.
#include "Vextal_Directory.h"

#include <windows.h>

// A negative size must not reach the calls as a huge unsigned one.
static UINT CallSize(int iMaxSz)
{
    return iMaxSz < 0 ? 0 : (UINT)iMaxSz;
}

int GetWindowsDirectoryPath(char* pszBuf, int iMaxSz)
{
    return (int)GetWindowsDirectoryA(pszBuf, CallSize(iMaxSz));
}

int GetSystemDirectoryPath(char* pszBuf, int iMaxSz)
{
    return (int)GetSystemDirectoryA(pszBuf, CallSize(iMaxSz));
}

int GetTempDirectoryPath(char* pszBuf, int iMaxSz)
{
    return (int)GetTempPathA(CallSize(iMaxSz), pszBuf);
}

int GetCurrentDirectoryPath(char* pszBuf, int iMaxSz)
{
    return (int)GetCurrentDirectoryA(CallSize(iMaxSz), pszBuf);
}
