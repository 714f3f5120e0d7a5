// Vextal_String: reversing, trimming and digit grouping.
#include "Vextal_String.h"
#include "Vextal_FatalError.h"

#include <string.h>

static const char* const SOURCE_NAME = "..\\@Libraries\\Vextal\\Vextal_String";

bool ReverseString(char* pszText, int iLen)
{
    if (pszText == NULL || pszText[0] == '\0')
        return false;
    for (int iLeft = 0, iRight = iLen - 1; iLeft < iRight; iLeft++, iRight--) {
        char c = pszText[iLeft];
        pszText[iLeft] = pszText[iRight];
        pszText[iRight] = c;
    }
    return true;
}

bool IsWhiteSpace(char c)
{
    // The terminator counts, so that a backward scan may start on it.
    return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

int LastNonWhiteSpace(const char* pszText, int iStart)
{
    for (int i = iStart; i >= 0; i--)
        if (!IsWhiteSpace(pszText[i]))
            return i;
    return -1;
}

int RTrim(char* pszText, int iLen)
{
    if (iLen < 1)
        return iLen;
    int iLast = LastNonWhiteSpace(pszText, iLen);
    pszText[iLast + 1] = '\0';
    return iLast + 1;
}

int LTrim(char* pszText, int iLen)
{
    if (iLen < 1)
        return iLen;
    // Two reversals around a trim of the back: no text is moved.
    ReverseString(pszText, iLen);
    int iNewLen = RTrim(pszText, iLen);
    ReverseString(pszText, iNewLen);
    return iNewLen;
}

int LTrim(char* pszText)
{
    return LTrim(pszText, (int)strlen(pszText));
}

char* FormatDoubleString(char* pszOutput, int iMaxSz, const char* pszInput)
{
    int iLen = (int)strlen(pszInput);
    if (iLen < 4) {
        // A short text is copied as it is, but it must still fit with its terminator.
        if (iLen >= iMaxSz)
            ShowFatalError("FormatDoubleString", SOURCE_NAME, __DATE__, __TIME__,
                           "iLen >= iMaxSz", 1071, "Buffer too small.");
        memcpy(pszOutput, pszInput, (size_t)iLen + 1);
        return pszOutput;
    }

    // Walk the text back to front, so that groups are counted from the point.
    int iWPos = 0;
    int iGroup = 0;
    bool bPoint = false;
    for (int i = iLen - 1; i >= 0; i--) {
        char x = pszInput[i];
        if (x == '.') {
            iGroup = -1;
            bPoint = true;
        }
        int iOld = iGroup++;
        if (iOld == 3 && bPoint) {
            if (iWPos >= iMaxSz)
                ShowFatalError("FormatDoubleString", SOURCE_NAME, __DATE__, __TIME__,
                               "iWPos >= iMaxSz", 1081, "Buffer too small.");
            pszOutput[iWPos++] = ',';
            iGroup = 1;
        }
        if (iWPos >= iMaxSz)
            ShowFatalError("FormatDoubleString", SOURCE_NAME, __DATE__, __TIME__,
                           "iWPos >= iMaxSz", 1088, "Buffer too small.");
        pszOutput[iWPos++] = x;
    }
    // A result that fills the buffer exactly leaves no room for the terminator.
    if (iWPos >= iMaxSz)
        ShowFatalError("FormatDoubleString", SOURCE_NAME, __DATE__, __TIME__,
                       "iWPos >= iMaxSz", 1094, "Buffer too small.");
    ReverseString(pszOutput, iWPos);
    pszOutput[iWPos] = '\0';
    return pszOutput;
}

int CompareTextNoCase(const char* pszA, const char* pszB)
{
    for (;; pszA++, pszB++) {
        unsigned char a = (unsigned char)*pszA;
        unsigned char b = (unsigned char)*pszB;
        if (a >= 'A' && a <= 'Z')
            a = (unsigned char)(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = (unsigned char)(b - 'A' + 'a');
        if (a != b || a == '\0')
            return (int)a - (int)b;
    }
}
