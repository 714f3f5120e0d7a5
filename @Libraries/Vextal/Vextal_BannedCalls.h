// Vextal_BannedCalls: read before every source file of the program (the build's -include), so
// that a call which can write past a buffer or read a line of any length does not compile.
// Texts go through Vextal_Format's bounded helpers instead.
#pragma once

// The headers that declare the banned calls come first: a poisoned name may not appear even
// in a declaration, and their include guards keep them from being read again after it.
#include <stdio.h>
#include <string.h>
#include <windows.h>
#ifdef __cplusplus
#include <cstdio>
#include <cstring>
#endif

// windows.h names the A forms through these macros; a macro written before the poison would
// still reach them, so the plain names are banned as well.
#undef wsprintf
#undef lstrcpy
#undef lstrcat
#pragma GCC poison sprintf vsprintf strcpy strcat gets
#pragma GCC poison wsprintfA lstrcpyA lstrcatA wsprintf lstrcpy lstrcat
