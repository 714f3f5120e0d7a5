// Words that many report lines share.
#pragma once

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
