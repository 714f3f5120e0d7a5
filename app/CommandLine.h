// The command-line text: what follows the program's own name.
#pragma once

#include <windows.h>

// Returns the part of pszCmdLine after the program-name token and the characters of code
// 32 or less that follow it. The token ends at the first such character outside double
// quotes; a lead byte of code page uCodePage takes the next byte with it.
const char* SkipProgramName(const char* pszCmdLine, UINT uCodePage);

// SkipProgramName of the process's own command line, in the ANSI code page.
const char* GetCommandLineText();
