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

bool CopyReportLines(HWND hOwner, const GatheredLines* pLines)
{
    // Each line with CR LF, as the report file holds it.
    DWORD cbText = 0;
    bool bWhole = !pLines->bLost;
    for (int i = 0; bWhole && i < pLines->iUsed; i += (int)strlen(pLines->pText + i) + 1)
        cbText += (DWORD)strlen(pLines->pText + i) + 2;
    TextBuffer text = {NULL, 0};
    bool bCopied = false;
    if (bWhole && AllocText(&text, cbText)) {
        for (int i = 0; i < pLines->iUsed; i += (int)strlen(pLines->pText + i) + 1) {
            AddText(&text, pLines->pText + i);
            AddText(&text, "\r\n");
        }
        bCopied = PutClipboardText(hOwner, text.pText, text.iLen) != FALSE;
        FreeText(&text);
    }
    if (!bCopied)
        SayCopyFailed(hOwner);
    return bCopied;
}
