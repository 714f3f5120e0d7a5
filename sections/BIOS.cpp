// The "BIOS" category.
#include "BIOS.h"
#include "Report.h"
#include "SectionWords.h"
#include "Sections.h"
#include "Vextal_Format.h"
#include "Vextal_Registry.h"

static const char SYSTEM_KEY[] = "HARDWARE\\DESCRIPTION\\System";

// Values are read into 1024 bytes; one byte more keeps a terminator after data that fills
// all 1024 without one. A multi-string value shows its first string.
static const int VALUE_SIZE = 1024 + 1;

static void WriteValueLine(BYTE toFile, HWND hList, const char* pszLabel, const char* pszText)
{
    char szLine[1024];
    FormatText(szLine, sizeof(szLine), "\t %s : %s", pszLabel, TextOrNotAvailable(pszText));
    WriteInfoLine(hList, szLine, toFile);
}

void WriteBIOSLines(BYTE toFile, HWND hList, const BIOSTexts* pTexts)
{
    WriteInfoLine(hList, "- System BIOS : ", toFile);
    WriteValueLine(toFile, hList, "BIOS Version", pTexts->pszSystemVersion);
    WriteValueLine(toFile, hList, "BIOS Date", pTexts->pszSystemDate);
    if (pTexts->pszIdentifier != NULL) {
        // A value that was read is followed by one blank; "N/A" is not.
        char szLine[1024];
        if (!FormatText(szLine, sizeof(szLine), "\t Identifier : %s ", pTexts->pszIdentifier)) {
            // Cut to fit, the trailing blank is kept.
            szLine[sizeof(szLine) - 2] = ' ';
        }
        WriteInfoLine(hList, szLine, toFile);
    } else {
        WriteValueLine(toFile, hList, "Identifier", NULL);
    }
    WriteInfoLine(hList, "", toFile);
    WriteInfoLine(hList, "- Video BIOS :", toFile);
    WriteValueLine(toFile, hList, "BIOS Version", pTexts->pszVideoVersion);
    WriteValueLine(toFile, hList, "BIOS Date", pTexts->pszVideoDate);
}

static const char* ReadSystemText(const char* pszValueName, char* pszText, int iMaxSz)
{
    return GetRegistryText(HKEY_LOCAL_MACHINE, SYSTEM_KEY, pszValueName, pszText, iMaxSz)
               ? pszText
               : NULL;
}

BOOL WriteBIOSInfo(BYTE toFile, HWND hList)
{
    char szSystemVersion[VALUE_SIZE];
    char szSystemDate[VALUE_SIZE];
    char szIdentifier[VALUE_SIZE];
    char szVideoVersion[VALUE_SIZE];
    char szVideoDate[VALUE_SIZE];
    BIOSTexts texts;
    texts.pszSystemVersion =
        ReadSystemText("SystemBIOSVersion", szSystemVersion, sizeof(szSystemVersion));
    texts.pszSystemDate = ReadSystemText("SystemBIOSDate", szSystemDate, sizeof(szSystemDate));
    texts.pszIdentifier = ReadSystemText("Identifier", szIdentifier, sizeof(szIdentifier));
    texts.pszVideoVersion =
        ReadSystemText("VideoBIOSVersion", szVideoVersion, sizeof(szVideoVersion));
    texts.pszVideoDate = ReadSystemText("VideoBIOSDate", szVideoDate, sizeof(szVideoDate));
    WriteBIOSLines(toFile, hList, &texts);
    return TRUE;
}
