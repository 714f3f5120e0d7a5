// Vextal_Format: the one bounded formatter. Every text that goes into a fixed buffer goes
// through these; they never write past iMaxSz bytes and always leave a terminator when
// iMaxSz is at least 1. Each returns false when the text had to be cut to fit.
#pragma once

#include <stdarg.h>

bool FormatText(char* pszBuf, int iMaxSz, const char* pszFormat, ...)
    __attribute__((format(gnu_printf, 3, 4)));
bool FormatTextV(char* pszBuf, int iMaxSz, const char* pszFormat, va_list args)
    __attribute__((format(gnu_printf, 3, 0)));

// Copies pszSrc into pszDst (capacity iMaxSz, terminator included), cut to fit.
bool CopyText(char* pszDst, int iMaxSz, const char* pszSrc);

// Appends pszSrc to the text already in pszDst (capacity iMaxSz), cut to fit.
bool AppendText(char* pszDst, int iMaxSz, const char* pszSrc);
