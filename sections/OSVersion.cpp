// The OS version block of "General".
#include "OSVersion.h"
#include "InfoLine.h"
#include "SectionWords.h"
#include "Sections.h"
#include "Vextal_Format.h"

#include <string.h>

static const char* OSNameSuffix(DWORD dwPlatformId, DWORD dwMajor, DWORD dwMinor, int iServerR2)
{
    if (dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        // 9x systems are told apart by the minor version alone.
        switch (dwMinor) {
        case 0: return " 95";
        case 10: return " 98";
        case 90: return " ME";
        default: return "";
        }
    }
    if (dwPlatformId != VER_PLATFORM_WIN32_NT)
        return "";
    if (dwMajor == 3 || dwMajor == 4)
        return " NT";
    if (dwMajor == 5) {
        switch (dwMinor) {
        case 0: return " 2000";
        case 1: return " XP";
        // Product type and suite are not looked at: every 5.2 system is a " 2003".
        case 2: return iServerR2 != 0 ? " 2003 R2" : " 2003";
        default: return "";
        }
    }
    // Every 6.0 system is a " Vista"; later versions show their numbers only.
    if (dwMajor == 6 && dwMinor == 0)
        return " Vista";
    return "";
}

bool MakeOSVersionText(const OSVERSIONINFOEXA* pInfo, int iServerR2, char* pszOut, int iMaxSz)
{
    // The service-pack text is read no further than its own field, terminated or not.
    return FormatText(pszOut, iMaxSz, "Windows%s %d.%d (Build %d) %.*s",
                      OSNameSuffix(pInfo->dwPlatformId, pInfo->dwMajorVersion,
                                   pInfo->dwMinorVersion, iServerR2),
                      (int)pInfo->dwMajorVersion, (int)pInfo->dwMinorVersion,
                      (int)(pInfo->dwBuildNumber & 0xFFFF), (int)sizeof(pInfo->szCSDVersion),
                      pInfo->szCSDVersion);
}

bool GetOSVersionString(char* pszOut, int iMaxSz, VersionQuery pfnVersion,
                        SystemMetricReader pfnMetric)
{
    OSVERSIONINFOEXA info;
    memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    if (!pfnVersion((LPOSVERSIONINFOA)&info))
        return false;
    int iServerR2 = 0;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5 &&
        info.dwMinorVersion == 2)
        iServerR2 = pfnMetric(SM_SERVERR2);
    MakeOSVersionText(&info, iServerR2, pszOut, iMaxSz);
    return true;
}

bool GetOSVersionString(char* pszOut, int iMaxSz)
{
    return GetOSVersionString(pszOut, iMaxSz, GetVersionExA, GetSystemMetrics);
}

bool IsWinNT(VersionQuery pfnVersion)
{
    // Zeroed first: a failed query must not leave a stray platform id behind.
    OSVERSIONINFOA info;
    memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    if (!pfnVersion(&info))
        return false;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool IsWinNT()
{
    return IsWinNT(GetVersionExA);
}

BOOL WriteOSVersionInfoWith(BYTE toFile, HWND hList, VersionQuery pfnVersion,
                            SystemMetricReader pfnMetric)
{
    char szLine[SHORT_LINE_SIZE];
    WriteInfoLine(hList, "- OS Version :", toFile);

    // Empty, not stale, when the version cannot be read: the line is written all the same.
    char szOS[SHORT_LINE_SIZE] = "";
    GetOSVersionString(szOS, SHORT_LINE_SIZE - 1, pfnVersion, pfnMetric);
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t %s", szOS);
    WriteInfoLine(hList, szLine, toFile);

    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Is System NT based? : %s",
               TrueFalse(IsWinNT(pfnVersion)));
    WriteInfoLine(hList, szLine, toFile);
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t (DBCS) User.Exe Version : %s",
               TrueFalse(pfnMetric(SM_DBCSENABLED) != 0));
    WriteInfoLine(hList, szLine, toFile);
    FormatText(szLine, SHORT_LINE_SIZE - 1, "\t Debugging User.Exe Version : %s",
               TrueFalse(pfnMetric(SM_DEBUG) != 0));
    WriteInfoLine(hList, szLine, toFile);
    return TRUE;
}

BOOL WriteOSVersionInfo(BYTE toFile, HWND hList)
{
    return WriteOSVersionInfoWith(toFile, hList, GetVersionExA, GetSystemMetrics);
}
