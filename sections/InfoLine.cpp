// The line sink: every section's lines go to the report file or to the report pane. The
// report driver opens and closes the file around the sections it runs.
#include "InfoLine.h"
#include "Vextal_ListBox.h"
#include "Vextal_SafeFile.h"

#include <string.h>

// The report file, open between OpenInfoFile and CloseInfoFile. Lines are gathered in a
// buffer and written in large pieces; any failed write is remembered so the save can report
// it, and so that an incomplete report never takes the place of the file that was there.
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

BOOL OpenInfoFile(const char* pszPath, const char* pszTempPrefix)
{
    // No sharing: nobody else can open the file while the report is written. An existing
    // file is replaced whole, and only by a complete report.
    if (!OpenSafeFile(&ReportFile.File, pszPath, pszTempPrefix))
        return FALSE;
    ReportFile.iUsed = 0;
    ReportFile.bFailed = false;
    return TRUE;
}

BOOL CloseInfoFile()
{
    FlushReportFile();
    return CloseSafeFile(&ReportFile.File, ReportFile.bFailed ? FALSE : TRUE);
}
