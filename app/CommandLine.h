// The command-line text: what follows the program's own name.
#pragma once

#include <windows.h>

// Returns the part of pszCmdLine after the program-name token and the characters of code
// 32 or less that follow it. The token ends at the first such character outside double
// quotes; a lead byte of code page uCodePage takes the next byte with it.
const char* SkipProgramName(const char* pszCmdLine, UINT uCodePage);

// SkipProgramName of the process's own command line, in the ANSI code page.
const char* GetCommandLineText();

// True when pszText (the command-line text) asks how to use the program: "/?" or "-?", with
// nothing after it but characters of code 32 or less. Windows reads '?' in a file name as a
// wildcard, so no report file can have such a name.
bool IsUsageRequest(const char* pszText);
