// Vextal_Directory: the four system directories in one (buffer, size) form.
#include "Vextal_Directory.h"
#include "Vextal_Scratch.h"

#include <string.h>
#include <windows.h>

// A negative size must not reach the calls as a huge unsigned one.
static UINT CallSize(int iMaxSz)
{
    return iMaxSz < 0 ? 0 : (UINT)iMaxSz;
}

// One directory call in the (buffer, size) form. The call writes into scratch room; only a
// path that fits is copied out, so a failure leaves the caller's buffer as it was.
typedef UINT (*DirectoryCall)(char* pszBuf, UINT uSize);

static int ReadDirectory(char* pszBuf, int iMaxSz, DirectoryCall pfnCall)
{
    ScratchText scratch(iMaxSz);
    if (iMaxSz > 0 && scratch.Text() == NULL) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    int iLen = (int)pfnCall(scratch.Text(), CallSize(iMaxSz));
    if (iLen > 0 && iLen < iMaxSz)
        memcpy(pszBuf, scratch.Text(), (size_t)iLen + 1);
    return iLen;
}

int GetWindowsDirectoryPath(char* pszBuf, int iMaxSz)
{
    return ReadDirectory(pszBuf, iMaxSz,
                         [](char* p, UINT u) { return GetWindowsDirectoryA(p, u); });
}

int GetSystemDirectoryPath(char* pszBuf, int iMaxSz)
{
    return ReadDirectory(pszBuf, iMaxSz,
                         [](char* p, UINT u) { return GetSystemDirectoryA(p, u); });
}

int GetTempDirectoryPath(char* pszBuf, int iMaxSz)
{
    return ReadDirectory(pszBuf, iMaxSz,
                         [](char* p, UINT u) { return (UINT)GetTempPathA(u, p); });
}

int GetCurrentDirectoryPath(char* pszBuf, int iMaxSz)
{
    return ReadDirectory(pszBuf, iMaxSz,
                         [](char* p, UINT u) { return (UINT)GetCurrentDirectoryA(u, p); });
}
