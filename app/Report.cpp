// The report driver: categories, the line sink and the report file.
#include "Report.h"
#include "Sections.h"
#include "Vextal_Format.h"
#include "Vextal_ListBox.h"
#include "Vextal_SafeFile.h"
#include "Vextal_String.h"

#include <string.h>

// The categories in report order: their names here, their sections in CategorySections at
// the same position.
const char* const InfoCategories[] = {
    "General", "BIOS", "Socket", "Environment", "Disk", "Miscellaneous", NULL,
};

struct CategoryRoutines {
    SectionRoutine pfnSections[4];
};

static const CategoryRoutines CategorySections[] = {
    {{WriteOSVersionInfo, WriteProcessorInfo, WriteNetworkInfo, WriteMemoryInfo}},  // General
    {{WriteBIOSInfo}},                                                              // BIOS
    {{WriteSocketInfo}},                                                            // Socket
    {{WriteBootTypeInfo, WriteCommandInfo}},                                        // Environment
    {{WriteDriveInfo}},                                                             // Disk
    {{WriteDisplayInfo, WriteMouseInfo}},                                           // Miscellaneous
};
static_assert(sizeof(CategorySections) / sizeof(CategorySections[0]) + 1 ==
                  sizeof(InfoCategories) / sizeof(InfoCategories[0]),
              "every category has its sections");

static const char SEPARATOR_LINE[] =
    "---------------------------------------------------------------------\r\n";

// The report file, open between OpenReportFile and CloseReportFile (the whole of
// WriteReportFile). Lines are gathered in a buffer and written in large pieces; any failed
// write is remembered so the save can report it, and so that an incomplete report never takes
// the place of the file that was there.
struct ReportFileWriter {
    SafeFile File;
    int iUsed;
    bool bFailed;
    char Buffer[16384];
};

// Zero-initialised, so it takes no room in the executable.
static ReportFileWriter ReportFile;

// Null before the first open; a closed or failed one leaves INVALID_HANDLE_VALUE.
static bool ReportFileOpen()
{
    return ReportFile.File.hFile != NULL && ReportFile.File.hFile != INVALID_HANDLE_VALUE;
}

static void FlushReportFile()
{
    if (ReportFile.iUsed == 0)
        return;
    DWORD dwWritten = 0;
    if (!WriteFile(ReportFile.File.hFile, ReportFile.Buffer, (DWORD)ReportFile.iUsed, &dwWritten,
                   NULL) ||
        dwWritten != (DWORD)ReportFile.iUsed)
        ReportFile.bFailed = true;
    ReportFile.iUsed = 0;
}

static void WriteReportBytes(const char* pBytes, int iLen)
{
    while (iLen > 0) {
        int iRoom = (int)sizeof(ReportFile.Buffer) - ReportFile.iUsed;
        if (iRoom == 0) {
            FlushReportFile();
            continue;
        }
        int iPart = iLen < iRoom ? iLen : iRoom;
        memcpy(ReportFile.Buffer + ReportFile.iUsed, pBytes, (size_t)iPart);
        ReportFile.iUsed += iPart;
        pBytes += iPart;
        iLen -= iPart;
    }
}

void WriteInfoLine(HWND hList, const char* pszText, BYTE toFile)
{
    if (toFile) {
        // The text is copied as it is, so a percent sign reaches the file unchanged.
        if (!ReportFileOpen())
            return;
        WriteReportBytes(pszText, (int)strlen(pszText));
        WriteReportBytes("\r\n", 2);
    } else {
        AddListBoxItem(hList, pszText, -1);
    }
}

BOOL ShowInformation(BYTE toFile, HWND hList, const char* pszName)
{
    if (toFile) {
        char szHeader[SHORT_LINE_SIZE];
        FormatText(szHeader, SHORT_LINE_SIZE - 1, "[%s Information]", pszName);
        WriteInfoLine(hList, szHeader, toFile);
        WriteInfoLine(hList, "", toFile);
    } else {
        ClearListBox(hList);
    }

    for (int i = 0; InfoCategories[i] != NULL; i++) {
        if (CompareTextNoCase(pszName, InfoCategories[i]) != 0)
            continue;
        for (SectionRoutine pfnSection : CategorySections[i].pfnSections) {
            if (pfnSection == NULL)
                break;
            pfnSection(toFile, hList);
            WriteInfoLine(hList, "", toFile);
        }
        break;
    }

    if (!toFile)
        SendMessageA(hList, LB_SETANCHORINDEX, 0, 1);
    return TRUE;
}

BOOL OpenReportFile(const char* pszPath)
{
    // Windows refuses to replace a read-only file, but a process with root rights under Wine
    // would not be stopped: refuse it here alike, so that such a file is never overwritten.
    DWORD dwAttributes = GetFileAttributesA(pszPath);
    if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_READONLY) &&
        !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // No sharing: nobody else can open the file while the report is written. An existing
    // file is replaced whole, and only by a complete report.
    if (!OpenSafeFile(&ReportFile.File, pszPath, "crv"))
        return FALSE;
    ReportFile.iUsed = 0;
    ReportFile.bFailed = false;
    return TRUE;
}

BOOL CloseReportFile()
{
    FlushReportFile();
    BOOL bWritten = CloseSafeFile(&ReportFile.File, ReportFile.bFailed ? FALSE : TRUE);
    return bWritten;
}

SaveOutcome WriteReportFile(const char* pszPath)
{
    if (!OpenReportFile(pszPath))
        return SAVE_OPEN_FAILED;

    WriteReportBytes(SEPARATOR_LINE, (int)sizeof(SEPARATOR_LINE) - 1);
    for (int i = 0; InfoCategories[i] != NULL; i++) {
        // Lines go to the file: no list box is needed.
        ShowInformation(TRUE, NULL, InfoCategories[i]);
        WriteReportBytes(SEPARATOR_LINE, (int)sizeof(SEPARATOR_LINE) - 1);
    }

    // A report that could not be written whole must not pass for a complete one.
    return CloseReportFile() ? SAVE_WRITTEN : SAVE_WRITE_FAILED;
}

BOOL SaveInformation(const char* pszPath)
{
    return WriteReportFile(pszPath) == SAVE_WRITTEN;
}

BOOL FillCategoryList(HWND hList)
{
    for (int i = 0; InfoCategories[i] != NULL; i++)
        AddListBoxItem(hList, InfoCategories[i], -1);
    return TRUE;
}
