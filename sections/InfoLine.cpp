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

// The capture of the one thread whose lines are kept in memory, or null.
static LineCapture* volatile ActiveCapture;

// Adds the line and its terminator to the capture; a line that finds no room loses the
// capture (its owner then runs the section again in its turn).
static void CaptureLine(LineCapture* pCapture, const char* pszText)
{
    if (pCapture->bLost)
        return;
    int iLen = (int)strlen(pszText) + 1;
    if (iLen > pCapture->iSize - pCapture->iUsed) {
        int iSize = pCapture->iSize * 2 + iLen;
        char* pText = (char*)(pCapture->pText == NULL
                                  ? HeapAlloc(GetProcessHeap(), 0, (SIZE_T)iSize)
                                  : HeapReAlloc(GetProcessHeap(), 0, pCapture->pText,
                                                (SIZE_T)iSize));
        if (pText == NULL) {
            pCapture->bLost = true;
            return;
        }
        pCapture->pText = pText;
        pCapture->iSize = iSize;
    }
    memcpy(pCapture->pText + pCapture->iUsed, pszText, (size_t)iLen);
    pCapture->iUsed += iLen;
}

void BeginLineCapture(LineCapture* pCapture)
{
    pCapture->dwThreadId = GetCurrentThreadId();
    ActiveCapture = pCapture;
}

void EndLineCapture(LineCapture* pCapture)
{
    if (ActiveCapture == pCapture)
        ActiveCapture = NULL;
}

BOOL WriteCapturedLines(const LineCapture* pCapture, HWND hList, BYTE toFile)
{
    if (pCapture->bLost)
        return FALSE;
    for (int i = 0; i < pCapture->iUsed; i += (int)strlen(pCapture->pText + i) + 1)
        WriteInfoLine(hList, pCapture->pText + i, toFile);
    return TRUE;
}

void FreeLineCapture(LineCapture* pCapture)
{
    if (pCapture->pText != NULL)
        HeapFree(GetProcessHeap(), 0, pCapture->pText);
    pCapture->pText = NULL;
    pCapture->iUsed = pCapture->iSize = 0;
}

void WriteInfoLine(HWND hList, const char* pszText, BYTE toFile)
{
    LineCapture* pCapture = ActiveCapture;
    if (pCapture != NULL && pCapture->dwThreadId == GetCurrentThreadId()) {
        CaptureLine(pCapture, pszText);
        return;
    }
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
