// The network identity block of "General".
#include "Network.h"
#include "InfoLine.h"
#include "SectionWords.h"
#include "Sections.h"
#include "Vextal_Format.h"
#include "Vextal_SystemNames.h"

void WriteNetworkLines(BYTE toFile, HWND hList, const char* pszMachineName,
                       const char* pszUserName, int iSecure)
{
    // 256 bytes, 255 offered: a name of more than 237 (machine) or 240 (user) characters is
    // cut at the end of the line.
    char szLine[SHORT_LINE_SIZE];
    WriteInfoLine(hList, "- Windows Network :", toFile);
    if (pszMachineName != NULL) {
        FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Machine Name : %s", pszMachineName);
        WriteInfoLine(hList, szLine, toFile);
    }
    if (pszUserName != NULL) {
        FormatText(szLine, SHORT_LINE_SIZE - 1, "\t User Name : %s", pszUserName);
        WriteInfoLine(hList, szLine, toFile);
    }
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Security Present : %s", TrueFalse(iSecure != 0));
    WriteInfoLine(hList, szLine, toFile);
}

BOOL WriteNetworkInfo(BYTE toFile, HWND hList)
{
    // Each query is offered 255 characters, the terminator included.
    char szMachine[256];
    char szUser[256];
    bool bMachine = GetMachineName(szMachine, sizeof(szMachine) - 1);
    bool bUser = GetLoggedOnUserName(szUser, sizeof(szUser) - 1);
    WriteNetworkLines(toFile, hList, bMachine ? szMachine : NULL, bUser ? szUser : NULL,
                      GetSystemMetrics(SM_SECURE));
    return TRUE;
}
