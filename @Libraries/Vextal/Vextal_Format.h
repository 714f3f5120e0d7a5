// Vextal_Format: the one bounded formatter. Every text that goes into a fixed buffer goes
// through these; they never write past iMaxSz bytes and always leave a terminator when
// iMaxSz is at least 1. Each returns false when the text had to be cut to fit.
//
// The conversions are the system C runtime's (msvcrt): %s %c %d %u %x %X with their widths,
// precisions and flags, %.*s, l for a long and I64 for a 64-bit number (never ll, z or j,
// which the oldest msvcrt does not know), and no floating point: decimals are made from
// integers by FormatBinaryFraction.
#pragma once

#include <stdarg.h>
#include <stdint.h>

bool FormatText(char* pszBuf, int iMaxSz, const char* pszFormat, ...)
    __attribute__((format(ms_printf, 3, 4)));
bool FormatTextV(char* pszBuf, int iMaxSz, const char* pszFormat, va_list args)
    __attribute__((format(ms_printf, 3, 0)));

// Copies pszSrc into pszDst (capacity iMaxSz, terminator included), cut to fit.
bool CopyText(char* pszDst, int iMaxSz, const char* pszSrc);

// Appends pszSrc to the text already in pszDst (capacity iMaxSz), cut to fit.
bool AppendText(char* pszDst, int iMaxSz, const char* pszSrc);

// The number ullMantissa / 2^iShift (iShift from 0 to 60), after a minus sign when
// bNegative, with iDecimals decimals (none and no point for 0): the digits of its exact
// value, the last one rounded to the nearest, a tie to the even digit. That is what "%.*f"
// of the C99 runtimes prints for a double holding that value, so a byte count or a clock made
// from integers reads as it did when it was printed from a double. A larger iShift prints
// nothing and returns false.
// ullCount as a binary floating-point number of iBits significant bits holds it (53 for a
// double, 24 for a float): rounded to the nearest, a tie to the even. A count that rounds up
// past 2^64 is not asked for (the largest byte count is 2^63, which a double holds exactly).
uint64_t RoundToSignificantBits(uint64_t ullCount, int iBits);

bool FormatBinaryFraction(char* pszBuf, int iMaxSz, bool bNegative, uint64_t ullMantissa,
                          int iShift, int iDecimals);
