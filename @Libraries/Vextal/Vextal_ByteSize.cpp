// Vextal_ByteSize: scaled byte sizes with units.
#include "Vextal_ByteSize.h"
#include "Vextal_Format.h"
#include "Vextal_String.h"

char* FormatByteSize(int64_t iValue, int iPrecision, char* pszOutput, int iMaxSz)
{
    if (pszOutput == NULL || iMaxSz < 1)
        return pszOutput;

    // Widened first: the magnitude of INT_MIN does not fit an int. Larger magnitudes are held
    // at 999999, as they always were; a text that long is cut to the buffer anyway.
    int64_t iDecimals = iPrecision < 0 ? -(int64_t)iPrecision : iPrecision;
    if (iDecimals > 999999)
        iDecimals = 999999;

    const char* pszUnit;
    int iShift;  // the unit is 2^iShift bytes
    if (iValue >= (int64_t)1 << 50) {
        pszUnit = "PB";
        iShift = 50;
    } else if (iValue >= (int64_t)1 << 40) {
        pszUnit = "TB";
        iShift = 40;
    } else if (iValue < 0) {
        pszUnit = "B";
        iShift = 0;
    } else if (iValue >= (int64_t)1 << 30) {
        pszUnit = "GB";
        iShift = 30;
    } else if (iValue >= (int64_t)1 << 20) {
        pszUnit = "MB";
        iShift = 20;
    } else if (iValue >= 1024) {
        pszUnit = "KB";
        iShift = 10;
    } else {
        pszUnit = "B";
        iShift = 0;
    }
    if (iShift == 0 && iPrecision < 0)
        iDecimals = 0;

    // The sizes were printed from the count as a double divided by the unit: the count is
    // rounded to a double's 53 bits as that conversion did, and the division by a power of
    // two was exact, so the digits are those of the rounded count over 2^iShift.
    bool bNegative = iValue < 0;
    uint64_t ullMagnitude = bNegative ? 0 - (uint64_t)iValue : (uint64_t)iValue;
    FormatBinaryFraction(pszOutput, iMaxSz, bNegative, RoundToSignificantBits(ullMagnitude, 53), iShift,
                         (int)iDecimals);

    char szGrouped[128];
    FormatDoubleString(szGrouped, sizeof(szGrouped), pszOutput);
    FormatText(pszOutput, iMaxSz, "%s %s", szGrouped, pszUnit);
    return pszOutput;
}

char* FormatByteSizeDefault(int64_t iValue, char* pszOutput, int iMaxSz)
{
    return FormatByteSize(iValue, -2, pszOutput, iMaxSz);
}
