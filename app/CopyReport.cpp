// Copying for a ticket: the shown category or the whole report onto the clipboard, as the
// report file holds them. A failure says so in a message box owned by the window.
#include "CopyReport.h"
#include "App.h"
#include "InfoLine.h"
#include "Report.h"
#include "Vextal_Clipboard.h"
#include "Vextal_ListBox.h"

#include <string.h>

static void SayCopyFailed(HWND hOwner)
{
    MessageBoxA(hOwner, "Could not copy to the clipboard.", AppName, MB_ICONERROR);
}

// Text built on the heap, as large as the pane or the report file is.
struct TextBuffer {
    char* pText;
    int iLen;
};

static bool AllocText(TextBuffer* pBuf, DWORD cbText)
{
    pBuf->iLen = 0;
    // One byte more for the terminator that LB_GETTEXT writes after the last item.
    pBuf->pText = cbText < 0x7FFFFFFF ? (char*)HeapAlloc(GetProcessHeap(), 0, cbText + 1) : NULL;
    return pBuf->pText != NULL;
}

static void FreeText(TextBuffer* pBuf)
{
    if (pBuf->pText != NULL)
        HeapFree(GetProcessHeap(), 0, pBuf->pText);
    pBuf->pText = NULL;
}

static void AddText(TextBuffer* pBuf, const char* pszText)
{
    int iLen = (int)strlen(pszText);
    memcpy(pBuf->pText + pBuf->iLen, pszText, (size_t)iLen);
    pBuf->iLen += iLen;
}

bool CopyShownCategory(HWND hOwner, HWND hPane, const char* pszCategory)
{
    if (pszCategory[0] == '\0')
        return false;
    char szHeader[SHORT_LINE_SIZE];
    FormatCategoryHeader(szHeader, SHORT_LINE_SIZE, pszCategory);

    // Measured first, then read into place: the pane does not change in between (it is this
    // thread's).
    int iCount = (int)SendMessageA(hPane, LB_GETCOUNT, 0, 0);
    DWORD cbText = (DWORD)strlen(szHeader) + 4;
    for (int i = 0; i < iCount; i++) {
        int iLen = GetListBoxItemLength(hPane, i);
        if (iLen < 0) {
            SayCopyFailed(hOwner);
            return false;
        }
        cbText += (DWORD)iLen + 2;
    }
    TextBuffer text;
    if (!AllocText(&text, cbText)) {
        SayCopyFailed(hOwner);
        return false;
    }
    AddText(&text, szHeader);
    AddText(&text, "\r\n\r\n");
    bool bWhole = true;
    for (int i = 0; i < iCount && bWhole; i++) {
        // Each item is read only where it fits with its line end and LB_GETTEXT's terminator.
        int iLen = GetListBoxItemLength(hPane, i);
        bWhole = iLen >= 0 && (DWORD)text.iLen + (DWORD)iLen + 3 <= cbText + 1;
        if (!bWhole)
            break;
        iLen = (int)SendMessageA(hPane, LB_GETTEXT, (WPARAM)i, (LPARAM)(text.pText + text.iLen));
        text.iLen += iLen > 0 ? iLen : 0;
        AddText(&text, "\r\n");
    }
    bool bCopied = bWhole && PutClipboardText(hOwner, text.pText, text.iLen) != FALSE;
    FreeText(&text);
    if (!bCopied)
        SayCopyFailed(hOwner);
    return bCopied;
}

static bool ReadWholeFile(const char* pszPath, TextBuffer* pBuf)
{
    HANDLE hFile = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD cbHigh = 0;
    DWORD cbFile = GetFileSize(hFile, &cbHigh);
    DWORD cbRead = 0;
    bool bRead = cbFile != INVALID_FILE_SIZE && cbHigh == 0 && AllocText(pBuf, cbFile) &&
                 ReadFile(hFile, pBuf->pText, cbFile, &cbRead, NULL) && cbRead == cbFile;
    CloseHandle(hFile);
    if (bRead)
        pBuf->iLen = (int)cbRead;
    else
        FreeText(pBuf);
    return bRead;
}

bool CopyWholeReport(HWND hOwner)
{
    // The report is written as Save As writes it, into a file of its own in the user's
    // temporary folder, and read back from there.
    char szFolder[MAX_PATH];
    char szPath[MAX_PATH];
    DWORD dwLen = GetTempPathA(sizeof(szFolder), szFolder);
    TextBuffer text = {NULL, 0};
    bool bCopied = false;
    if (dwLen > 0 && dwLen < sizeof(szFolder) && GetTempFileNameA(szFolder, REPORT_TEMP_PREFIX, 0, szPath)) {
        if (WriteReportFile(szPath) == SAVE_WRITTEN && ReadWholeFile(szPath, &text)) {
            bCopied = PutClipboardText(hOwner, text.pText, text.iLen) != FALSE;
            FreeText(&text);
        }
        DeleteFileA(szPath);
    }
    if (!bCopied)
        SayCopyFailed(hOwner);
    return bCopied;
}
