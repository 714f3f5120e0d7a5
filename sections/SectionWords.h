// Words that many report lines share, and the reading of the registry texts they print.
#pragma once

#include "Vextal_Registry.h"

// Every yes/no fact of the report is printed with these two words.
inline const char* TrueFalse(bool bFact)
{
    return bFact ? "True" : "False";
}

// Printed where a registry value cannot be read.
static const char NOT_AVAILABLE[] = "N/A";

// A text that could not be read is passed around as null; it prints as "N/A".
inline const char* TextOrNotAvailable(const char* pszText)
{
    return pszText != 0 ? pszText : NOT_AVAILABLE;
}

// A text of the machine's hardware description (under HKEY_LOCAL_MACHINE), read into pszText
// (iMaxSz bytes; the sections give REGISTRY_TEXT_SIZE); null when it cannot be read, so that
// it prints as "N/A".
inline const char* ReadMachineText(const char* pszSubKey, const char* pszValueName,
                                   char* pszText, int iMaxSz)
{
    return GetRegistryText(HKEY_LOCAL_MACHINE, pszSubKey, pszValueName, pszText, iMaxSz)
               ? pszText
               : 0;
}
