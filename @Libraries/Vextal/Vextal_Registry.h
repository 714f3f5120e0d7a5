// Vextal_Registry: one-call readers of a single registry value. Each opens the key for
// reading, queries the value and closes the key again on every path; a failure leaves the
// Windows error code in the thread's last-error value.
#pragma once

#include <windows.h>

// Copies the data of pszValueName, whatever its registry type, into pData. *pdwSize is the
// buffer's size in bytes on entry and what the query stored on return: the bytes written,
// or the bytes needed when the data does not fit (the result is then false and the last
// error ERROR_MORE_DATA). No terminator is added: clear the buffer first where string data
// must end in a zero byte. False when the key or the value does not exist, or when the key
// could not be closed.
bool GetRegistryValue(HKEY hRoot, const char* pszSubKey, const char* pszValueName, BYTE* pData,
                      DWORD* pdwSize);

// Reads a value of at most 4 bytes as a little-endian number (a REG_DWORD gives its number;
// missing high bytes are 0). *pdwValue is 0 whenever the result is false: no key, no value,
// or more than 4 bytes of data.
bool GetRegistryDWORD(HKEY hRoot, const char* pszSubKey, const char* pszValueName,
                      DWORD* pdwValue);

// Reads a value as 8-bit text, whatever its type, up to its first zero byte. Only
// iMaxSz - 1 bytes are offered to the query and the rest of the buffer is zero-filled, so the
// text always ends inside the buffer even when the data itself has no zero byte (REG_BINARY,
// say). A multi-string value gives its first string. False, with the buffer left as it was,
// when GetRegistryValue fails for those iMaxSz - 1 bytes (data larger than that included).
bool GetRegistryText(HKEY hRoot, const char* pszSubKey, const char* pszValueName, char* pszText,
                     int iMaxSz);
