// Vextal_SystemNames: thin wrappers over the name queries.
#include "Vextal_SystemNames.h"

#include <windows.h>

bool GetMachineName(char* pszName, int iMaxSz)
{
    if (pszName == NULL || iMaxSz < 1)
        return false;
    DWORD dwSize = (DWORD)iMaxSz;
    return GetComputerNameA(pszName, &dwSize) != 0;
}

bool GetLoggedOnUserName(char* pszName, int iMaxSz)
{
    if (pszName == NULL || iMaxSz < 1)
        return false;
    DWORD dwSize = (DWORD)iMaxSz;
    return GetUserNameA(pszName, &dwSize) != 0;
}
