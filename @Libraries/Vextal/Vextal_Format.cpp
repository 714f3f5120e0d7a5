// Vextal_Format: bounded formatting and copying into fixed buffers.
#include "Vextal_Format.h"

#include <stdio.h>
#include <string.h>

bool FormatTextV(char* pszBuf, int iMaxSz, const char* pszFormat, va_list args)
{
    if (pszBuf == NULL || iMaxSz < 1)
        return false;
    // The system runtime's own formatter (msvcrt's, on every Windows this program starts on):
    // the C99 one that the compiler would link in instead costs a fifth of the program. On a
    // cut text it returns -1, and a text of exactly iMaxSz characters comes back unterminated
    // with iMaxSz: end it either way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    int iLen = _vsnprintf(pszBuf, (size_t)iMaxSz, pszFormat, args);
#pragma GCC diagnostic pop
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

// Characters put one by one into a buffer of iMaxSz, as many as fit before the terminator.
struct TextWriter {
    char* pszBuf;
    int iMaxSz;
    int iLen;
    bool bCut;

    bool Full() const { return iLen >= iMaxSz - 1; }
    void Put(char c)
    {
        if (Full())
            bCut = true;
        else
            pszBuf[iLen++] = c;
    }
};

// Each decimal of a fraction below 2^60, times ten, stays below 2^64.
#define MAX_FRACTION_SHIFT 60

bool FormatBinaryFraction(char* pszBuf, int iMaxSz, bool bNegative, uint64_t ullMantissa,
                          int iShift, int iDecimals)
{
    if (pszBuf == NULL || iMaxSz < 1)
        return false;
    pszBuf[0] = '\0';
    if (iShift < 0 || iShift > MAX_FRACTION_SHIFT)
        return false;
    if (iDecimals < 0)
        iDecimals = 0;

    uint64_t ullWhole = ullMantissa >> iShift;
    uint64_t ullMask = ((uint64_t)1 << iShift) - 1;
    uint64_t ullFraction = ullMantissa & ullMask;

    // The fraction's exact value has at most iShift decimals: those asked for that it has
    // are made here; any after them are zeros.
    char szDigits[MAX_FRACTION_SHIFT];
    int iDigits = iDecimals < iShift ? iDecimals : iShift;
    for (int i = 0; i < iDigits; i++) {
        ullFraction *= 10;
        szDigits[i] = (char)('0' + (ullFraction >> iShift));
        ullFraction &= ullMask;
    }

    // What is left is below one unit of the last decimal; half that unit is 2^(iShift - 1).
    if (ullFraction != 0) {
        uint64_t ullHalf = (uint64_t)1 << (iShift - 1);
        bool bLastOdd = iDigits > 0 ? (szDigits[iDigits - 1] - '0') % 2 != 0 : (ullWhole & 1) != 0;
        if (ullFraction > ullHalf || (ullFraction == ullHalf && bLastOdd)) {
            int i = iDigits - 1;
            for (; i >= 0 && szDigits[i] == '9'; i--)
                szDigits[i] = '0';
            if (i >= 0)
                szDigits[i]++;
            else
                ullWhole++;
        }
    }

    TextWriter out = {pszBuf, iMaxSz, 0, false};
    if (bNegative)
        out.Put('-');
    char szWhole[20];
    int iWholeDigits = 0;
    do {
        szWhole[iWholeDigits++] = (char)('0' + ullWhole % 10);
        ullWhole /= 10;
    } while (ullWhole != 0);
    while (iWholeDigits > 0)
        out.Put(szWhole[--iWholeDigits]);
    if (iDecimals > 0) {
        out.Put('.');
        for (int i = 0; i < iDigits; i++)
            out.Put(szDigits[i]);
        // Only as many zeros as there is room for: a million decimals cost no more than fit.
        for (int i = iDigits; i < iDecimals; i++) {
            if (out.Full()) {
                out.bCut = true;
                break;
            }
            out.Put('0');
        }
    }
    pszBuf[out.iLen] = '\0';
    return !out.bCut;
}

uint64_t RoundToSignificantBits(uint64_t ullCount, int iBits)
{
    int iHas = 0;
    for (uint64_t ull = ullCount; ull != 0; ull >>= 1)
        iHas++;
    if (iHas <= iBits)
        return ullCount;
    int iDropped = iHas - iBits;
    uint64_t ullDropped = ullCount & (((uint64_t)1 << iDropped) - 1);
    uint64_t ullHalf = (uint64_t)1 << (iDropped - 1);
    uint64_t ullKept = ullCount >> iDropped;
    if (ullDropped > ullHalf || (ullDropped == ullHalf && (ullKept & 1)))
        ullKept++;
    return ullKept << iDropped;
}
