// The "BIOS" category.
#include "BIOS.h"
#include "InfoLine.h"
#include "SectionWords.h"
#include "Sections.h"
#include "Vextal_Format.h"
#include "Vextal_Registry.h"

static const char SYSTEM_KEY[] = "HARDWARE\\DESCRIPTION\\System";

static void WriteValueLine(BYTE toFile, HWND hList, const char* pszLabel, const char* pszText)
{
    char szLine[LONG_LINE_SIZE];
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
        char szLine[LONG_LINE_SIZE];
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

BOOL WriteBIOSInfo(BYTE toFile, HWND hList)
{
    char szSystemVersion[REGISTRY_TEXT_SIZE];
    char szSystemDate[REGISTRY_TEXT_SIZE];
    char szIdentifier[REGISTRY_TEXT_SIZE];
    char szVideoVersion[REGISTRY_TEXT_SIZE];
    char szVideoDate[REGISTRY_TEXT_SIZE];
    BIOSTexts texts;
    // A multi-string value shows its first string.
    texts.pszSystemVersion = ReadMachineText(SYSTEM_KEY, "SystemBIOSVersion", szSystemVersion,
                                             sizeof(szSystemVersion));
    texts.pszSystemDate =
        ReadMachineText(SYSTEM_KEY, "SystemBIOSDate", szSystemDate, sizeof(szSystemDate));
    texts.pszIdentifier =
        ReadMachineText(SYSTEM_KEY, "Identifier", szIdentifier, sizeof(szIdentifier));
    texts.pszVideoVersion = ReadMachineText(SYSTEM_KEY, "VideoBIOSVersion", szVideoVersion,
                                            sizeof(szVideoVersion));
    texts.pszVideoDate =
        ReadMachineText(SYSTEM_KEY, "VideoBIOSDate", szVideoDate, sizeof(szVideoDate));
    WriteBIOSLines(toFile, hList, &texts);
    return TRUE;
}
