// Process-wide values set once at start-up.
#pragma once

#include <windows.h>

extern HINSTANCE AppInstance;
extern char AppName[64];
extern char AppVersion[32];
extern char AppCopyright[64];

BOOL LoadAppStrings();
