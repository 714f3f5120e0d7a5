// Vextal_SystemNames: thin wrappers over the name queries.
#include "Vextal_SystemNames.h"
#include "Vextal_Format.h"
#include "Vextal_Scratch.h"

#include <windows.h>

// The query writes into scratch room of the caller's size; the name is copied out only when
// it succeeded, so a failure leaves the caller's buffer as it was.
typedef BOOL(WINAPI* NameQuery)(LPSTR pszName, LPDWORD pdwSize);

static bool ReadName(char* pszName, int iMaxSz, NameQuery pfnQuery)
{
    if (pszName == NULL || iMaxSz < 1)
        return false;
    ScratchText scratch(iMaxSz);
    if (scratch.Text() == NULL) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    DWORD dwSize = (DWORD)iMaxSz;
    if (!pfnQuery(scratch.Text(), &dwSize))
        return false;
    CopyText(pszName, iMaxSz, scratch.Text());
    return true;
}

bool GetMachineName(char* pszName, int iMaxSz)
{
    return ReadName(pszName, iMaxSz, GetComputerNameA);
}

bool GetLoggedOnUserName(char* pszName, int iMaxSz)
{
    return ReadName(pszName, iMaxSz, GetUserNameA);
}
