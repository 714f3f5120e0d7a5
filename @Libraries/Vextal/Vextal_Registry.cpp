// Vextal_Registry: reading single registry values.
#include "Vextal_Registry.h"
#include "Vextal_Scratch.h"

#include <string.h>

// Opens the key for reading; on failure there is no key to close, and the last error is set.
static bool OpenKeyForReading(HKEY hRoot, const char* pszSubKey, HKEY* phKey)
{
    LONG lResult = RegOpenKeyExA(hRoot, pszSubKey, 0, KEY_READ, phKey);
    if (lResult != ERROR_SUCCESS) {
        SetLastError((DWORD)lResult);
        return false;
    }
    return true;
}

bool GetRegistryValue(HKEY hRoot, const char* pszSubKey, const char* pszValueName, BYTE* pData,
                      DWORD* pdwSize)
{
    HKEY hKey = NULL;
    if (!OpenKeyForReading(hRoot, pszSubKey, &hKey))
        return false;
    DWORD dwType = 0;
    LONG lResult = RegQueryValueExA(hKey, pszValueName, NULL, &dwType, pData, pdwSize);
    if (lResult != ERROR_SUCCESS) {
        RegCloseKey(hKey);
        SetLastError((DWORD)lResult);
        return false;
    }
    lResult = RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS) {
        SetLastError((DWORD)lResult);
        return false;
    }
    return true;
}

bool GetRegistryDWORD(HKEY hRoot, const char* pszSubKey, const char* pszValueName,
                      DWORD* pdwValue)
{
    *pdwValue = 0;
    HKEY hKey = NULL;
    if (!OpenKeyForReading(hRoot, pszSubKey, &hKey))
        return false;
    // Shorter data fills the low bytes of a cell that starts at 0.
    DWORD dwCell = 0;
    DWORD dwSize = sizeof(dwCell);
    LONG lResult = RegQueryValueExA(hKey, pszValueName, NULL, NULL, (BYTE*)&dwCell, &dwSize);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS) {
        SetLastError((DWORD)lResult);
        return false;
    }
    *pdwValue = dwCell;
    return true;
}

bool GetRegistryText(HKEY hRoot, const char* pszSubKey, const char* pszValueName, char* pszText,
                     int iMaxSz)
{
    if (pszText == NULL || iMaxSz < 1)
        return false;
    // The query writes into zero-filled scratch room; a failed one may leave part of the
    // data there, so the text is copied out only after a success.
    ScratchText scratch(iMaxSz);
    if (scratch.Text() == NULL) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The last byte is kept back: it stays the terminator whatever the data holds.
    DWORD dwSize = (DWORD)(iMaxSz - 1);
    if (!GetRegistryValue(hRoot, pszSubKey, pszValueName, (BYTE*)scratch.Text(), &dwSize))
        return false;
    memcpy(pszText, scratch.Text(), (size_t)iMaxSz);
    return true;
}
