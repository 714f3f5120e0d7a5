// Vextal_SystemNames: the computer's name and the name of the user the calling thread runs as.
#pragma once

// Each writes the name, zero-terminated, into pszName (capacity iMaxSz characters, the
// terminator included) and is true when the platform query succeeded. False when the name
// cannot be read or does not fit; the buffer is then left as it was. Every call offers
// the full capacity again, whatever an earlier call reported back.
bool GetMachineName(char* pszName, int iMaxSz);
bool GetLoggedOnUserName(char* pszName, int iMaxSz);
