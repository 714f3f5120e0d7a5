// The line sink: every section's lines go into the gather their thread runs, or to the report
// file or the report pane. The report driver opens and closes the file around what it writes.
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

// The thread slot that holds the gather the thread runs, or null. Taken at the first gather
// and kept for the life of the process; threads that start their first gathers together
// keep the slot one of them got.
static DWORD volatile GatherSlot = TLS_OUT_OF_INDEXES;

static DWORD GetGatherSlot()
{
    DWORD dwSlot = GatherSlot;
    if (dwSlot != TLS_OUT_OF_INDEXES)
        return dwSlot;
    dwSlot = TlsAlloc();
    if (dwSlot == TLS_OUT_OF_INDEXES)
        return dwSlot;
    DWORD dwFirst = (DWORD)InterlockedCompareExchange((LONG volatile*)&GatherSlot, (LONG)dwSlot,
                                                      (LONG)TLS_OUT_OF_INDEXES);
    if (dwFirst == TLS_OUT_OF_INDEXES)
        return dwSlot;
    TlsFree(dwSlot);
    return dwFirst;
}

// Adds the line and its terminator; a line that finds no room loses the lines' wholeness.
static void AddGatheredLine(GatheredLines* pLines, const char* pszText)
{
    if (pLines->bLost)
        return;
    int iLen = (int)strlen(pszText) + 1;
    if (iLen > pLines->iSize - pLines->iUsed) {
        if (pLines->iSize > 0x3FFFFFFF - iLen) {
            pLines->bLost = true;
            return;
        }
        int iSize = pLines->iSize * 2 + iLen + 1024;
        char* pText = (char*)(pLines->pText == NULL
                                  ? HeapAlloc(GetProcessHeap(), 0, (SIZE_T)iSize)
                                  : HeapReAlloc(GetProcessHeap(), 0, pLines->pText,
                                                (SIZE_T)iSize));
        if (pText == NULL) {
            pLines->bLost = true;
            return;
        }
        pLines->pText = pText;
        pLines->iSize = iSize;
    }
    memcpy(pLines->pText + pLines->iUsed, pszText, (size_t)iLen);
    pLines->iUsed += iLen;
}

BOOL GatherLines(GatheredLines* pLines, GatherRoutine pfnGather, void* pContext)
{
    DWORD dwSlot = GetGatherSlot();
    // A gather inside a gather keeps its own lines; the outer one's come back after it.
    void* pOuter = dwSlot != TLS_OUT_OF_INDEXES ? TlsGetValue(dwSlot) : NULL;
    if (dwSlot == TLS_OUT_OF_INDEXES || !TlsSetValue(dwSlot, pLines)) {
        pLines->bLost = true;
        return FALSE;
    }
    pfnGather(pContext);
    TlsSetValue(dwSlot, pOuter);
    return pLines->bLost ? FALSE : TRUE;
}

BOOL WriteGatheredLines(const GatheredLines* pLines, HWND hList, BYTE toFile)
{
    if (pLines->bLost)
        return FALSE;
    for (int i = 0; i < pLines->iUsed; i += (int)strlen(pLines->pText + i) + 1)
        WriteInfoLine(hList, pLines->pText + i, toFile);
    return TRUE;
}

void FreeGatheredLines(GatheredLines* pLines)
{
    if (pLines->pText != NULL)
        HeapFree(GetProcessHeap(), 0, pLines->pText);
    pLines->pText = NULL;
    pLines->iUsed = pLines->iSize = 0;
    pLines->bLost = false;
}

void WriteInfoLine(HWND hList, const char* pszText, BYTE toFile)
{
    DWORD dwSlot = GatherSlot;
    GatheredLines* pGather = NULL;
    if (dwSlot != TLS_OUT_OF_INDEXES) {
        // TlsGetValue clears the thread's last error, which a section may still want to read.
        DWORD dwError = GetLastError();
        pGather = (GatheredLines*)TlsGetValue(dwSlot);
        SetLastError(dwError);
    }
    if (pGather != NULL) {
        AddGatheredLine(pGather, pszText);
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
