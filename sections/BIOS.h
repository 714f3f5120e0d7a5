// The "BIOS" category: the system BIOS version and date, the machine identifier, and the
// video BIOS version and date, all from the registry's description of the hardware.
#pragma once

#include <windows.h>

// The five values, in the order they are read and printed. Null for one that cannot be read.
struct BIOSTexts {
    const char* pszSystemVersion;
    const char* pszSystemDate;
    const char* pszIdentifier;
    const char* pszVideoVersion;
    const char* pszVideoDate;
};

// The eight lines from given texts; a text too long for its line is cut to fit.
void WriteBIOSLines(BYTE toFile, HWND hList, const BIOSTexts* pTexts);
