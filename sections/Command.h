// The command section (interpreter, version, directories, search path), with every platform
// call it makes handed in, so that a test can give what a test machine does not have: a
// version word of 0, a directory that does not fit, a call that scribbles on a buffer that is
// too small.
#pragma once

#include <windows.h>

// A directory reader of the (buffer, size) form of Vextal_Directory.h.
typedef int (*DirectoryReader)(char* pszBuf, int iMaxSz);

struct CommandCalls {
    DWORD(WINAPI* pfnGetVersion)(void);
    DWORD(WINAPI* pfnGetEnvironmentVariable)(LPCSTR pszName, LPSTR pszBuf, DWORD dwSize);
    DirectoryReader pfnWindowsDirectory;
    DirectoryReader pfnSystemDirectory;
    DirectoryReader pfnTempDirectory;
    DirectoryReader pfnCurrentDirectory;
};

// The calls WriteCommandInfo makes.
extern const CommandCalls SystemCommandCalls;

BOOL WriteCommandInfoWith(BYTE toFile, HWND hList, const CommandCalls& calls);
