// Vextal_Clipboard: 8-bit text onto the clipboard.
#include "Vextal_Clipboard.h"

#include <string.h>

// The clipboard is shared by every program: one that holds it open keeps everyone else out
// for the moment it takes to read or write it.
static BOOL OpenClipboardSoon(HWND hOwner)
{
    DWORD dwStart = GetTickCount();
    while (!OpenClipboard(hOwner)) {
        if (GetTickCount() - dwStart >= CLIPBOARD_RETRY_MS)
            return FALSE;
        Sleep(50);
    }
    return TRUE;
}

static HGLOBAL CopyToGlobal(const void* pBytes, size_t cbBytes, size_t cbZeros)
{
    HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE, cbBytes + cbZeros);
    if (hMem == NULL)
        return NULL;
    char* p = (char*)GlobalLock(hMem);
    if (p == NULL) {
        GlobalFree(hMem);
        return NULL;
    }
    memcpy(p, pBytes, cbBytes);
    memset(p + cbBytes, 0, cbZeros);
    GlobalUnlock(hMem);
    return hMem;
}

BOOL PutClipboardText(HWND hOwner, const char* pText, int iLen)
{
    if (iLen < 0)
        return FALSE;
    // The text's code page is the one the ANSI calls use, the system's (not the user's or the
    // thread's locale, which may have another).
    LCID lcid = GetSystemDefaultLCID();
    HGLOBAL hText = CopyToGlobal(pText, (size_t)iLen, 1);
    HGLOBAL hLocale = CopyToGlobal(&lcid, sizeof(lcid), 0);
    BOOL bDone = FALSE;
    if (hText != NULL && hLocale != NULL && OpenClipboardSoon(hOwner)) {
        if (EmptyClipboard() && SetClipboardData(CF_TEXT, hText) != NULL) {
            hText = NULL;  // the clipboard's now
            if (SetClipboardData(CF_LOCALE, hLocale) != NULL)
                hLocale = NULL;
            bDone = TRUE;
        }
        CloseClipboard();
    }
    if (hText != NULL)
        GlobalFree(hText);
    if (hLocale != NULL)
        GlobalFree(hLocale);
    return bDone;
}
