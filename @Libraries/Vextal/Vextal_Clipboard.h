// Vextal_Clipboard: putting 8-bit text on the clipboard.
#pragma once

#include <windows.h>

// How long another program may hold the clipboard open before a copy gives up, in all.
#define CLIPBOARD_RETRY_MS 500

// Replaces the clipboard's content by iLen bytes of pText (no terminator needed) as CF_TEXT,
// in the system's ANSI code page, with CF_LOCALE naming the system locale, whose code page
// that is: a Unicode program pasting it then gets the right characters. A clipboard that
// another program holds open is tried again for about CLIPBOARD_RETRY_MS. FALSE when it
// stayed held (the clipboard is then left as it was) or there was no memory.
BOOL PutClipboardText(HWND hOwner, const char* pText, int iLen);
