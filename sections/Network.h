// The network identity block of "General": the computer's name, the user's name, and whether
// the system reports security as present.
#pragma once

#include <windows.h>

// The block from given facts: a null name leaves its line out (it could not be read); a name
// too long for its line is cut to fit. iSecure is the SM_SECURE metric.
void WriteNetworkLines(BYTE toFile, HWND hList, const char* pszMachineName,
                       const char* pszUserName, int iSecure);
