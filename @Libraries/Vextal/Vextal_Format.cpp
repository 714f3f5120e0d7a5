// Vextal_Format: bounded formatting and copying into fixed buffers.
#include "Vextal_Format.h"

#include <stdio.h>
#include <string.h>

bool FormatTextV(char* pszBuf, int iMaxSz, const char* pszFormat, va_list args)
{
    if (pszBuf == NULL || iMaxSz < 1)
        return false;
    // A C99 vsnprintf returns the length the whole text would have had; the older runtime's
    // returns -1 and leaves the buffer unterminated when the text is cut. End it either way.
    int iLen = vsnprintf(pszBuf, (size_t)iMaxSz, pszFormat, args);
    if (iLen < 0 || iLen >= iMaxSz) {
        pszBuf[iMaxSz - 1] = '\0';
        return false;
    }
    return true;
}

bool FormatText(char* pszBuf, int iMaxSz, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    bool bFits = FormatTextV(pszBuf, iMaxSz, pszFormat, args);
    va_end(args);
    return bFits;
}

bool CopyText(char* pszDst, int iMaxSz, const char* pszSrc)
{
    if (pszDst == NULL || iMaxSz < 1)
        return false;
    if (pszSrc == NULL)
        pszSrc = "";
    int i = 0;
    for (; i < iMaxSz - 1 && pszSrc[i] != '\0'; i++)
        pszDst[i] = pszSrc[i];
    pszDst[i] = '\0';
    return pszSrc[i] == '\0';
}

bool AppendText(char* pszDst, int iMaxSz, const char* pszSrc)
{
    if (pszDst == NULL || iMaxSz < 1)
        return false;
    int iLen = (int)strnlen(pszDst, (size_t)iMaxSz);
    if (iLen >= iMaxSz) {
        // No terminator inside the buffer: end it where the buffer ends.
        pszDst[iMaxSz - 1] = '\0';
        return false;
    }
    return CopyText(pszDst + iLen, iMaxSz - iLen, pszSrc);
}
