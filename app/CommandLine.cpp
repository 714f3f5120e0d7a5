// The command-line text, derived from the full command line.
#include "CommandLine.h"

const char* SkipProgramName(const char* pszCmdLine, UINT uCodePage)
{
    const unsigned char* p = (const unsigned char*)pszCmdLine;
    bool bInQuotes = false;
    while (*p != '\0') {
        if (*p == '"') {
            bInQuotes = !bInQuotes;
        } else if (*p <= ' ' && !bInQuotes) {
            break;
        } else if (IsDBCSLeadByteEx(uCodePage, *p) && p[1] != '\0') {
            // The trail byte is never read as a quote or a blank.
            p++;
        }
        p++;
    }
    while (*p != '\0' && *p <= ' ')
        p++;
    return (const char*)p;
}

const char* GetCommandLineText()
{
    return SkipProgramName(GetCommandLineA(), CP_ACP);
}

bool IsUsageRequest(const char* pszText)
{
    const unsigned char* p = (const unsigned char*)pszText;
    if ((p[0] != '/' && p[0] != '-') || p[1] != '?')
        return false;
    for (p += 2; *p != '\0'; p++) {
        if (*p > ' ')
            return false;
    }
    return true;
}
