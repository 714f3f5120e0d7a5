// Vextal_SystemModule: system DLL routines loaded on first use.
#include "Vextal_SystemModule.h"
#include "Vextal_Format.h"

FARPROC GetSystemProcAddress(const char* pszDll, const char* pszProc)
{
    HMODULE hModule = GetModuleHandleA(pszDll);
    if (hModule == NULL) {
        // A full path in the system folder: a DLL of that name planted beside the program
        // or in the current folder is not loaded instead.
        char szPath[MAX_PATH];
        UINT uLen = GetSystemDirectoryA(szPath, sizeof(szPath));
        if (uLen == 0 || uLen >= sizeof(szPath))
            return NULL;
        if (!AppendText(szPath, sizeof(szPath), "\\") ||
            !AppendText(szPath, sizeof(szPath), pszDll))
            return NULL;
        hModule = LoadLibraryA(szPath);
        if (hModule == NULL)
            return NULL;
    }
    return GetProcAddress(hModule, pszProc);
}
