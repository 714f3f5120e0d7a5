// Vextal_ByteSize: scaled byte sizes with units.
#include "Vextal_ByteSize.h"
#include "Vextal_Format.h"
#include "Vextal_String.h"

char* FormatByteSize(int64_t iValue, int iPrecision, char* pszOutput, int iMaxSz)
{
    if (pszOutput == NULL || iMaxSz < 1)
        return pszOutput;

    // Widened first: the magnitude of INT_MIN does not fit an int. A conversion text holds
    // at most six digits of precision, so larger magnitudes are held at 999999.
    int64_t iDecimals = iPrecision < 0 ? -(int64_t)iPrecision : iPrecision;
    if (iDecimals > 999999)
        iDecimals = 999999;

    const char* pszUnit;
    int64_t iDivisor;
    if (iValue >= (int64_t)1 << 50) {
        pszUnit = "PB";
        iDivisor = (int64_t)1 << 50;
    } else if (iValue >= (int64_t)1 << 40) {
        pszUnit = "TB";
        iDivisor = (int64_t)1 << 40;
    } else if (iValue < 0) {
        pszUnit = "B";
        iDivisor = 1;
    } else if (iValue >= (int64_t)1 << 30) {
        pszUnit = "GB";
        iDivisor = (int64_t)1 << 30;
    } else if (iValue >= (int64_t)1 << 20) {
        pszUnit = "MB";
        iDivisor = (int64_t)1 << 20;
    } else if (iValue >= 1024) {
        pszUnit = "KB";
        iDivisor = 1024;
    } else {
        pszUnit = "B";
        iDivisor = 1;
    }
    if (iDivisor == 1 && iPrecision < 0)
        iDecimals = 0;

    char szConversion[10];
    FormatText(szConversion, sizeof(szConversion), "%%.%df", (int)iDecimals);

    // The conversion is built at run time, so the compiler cannot check it here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    FormatText(pszOutput, iMaxSz, szConversion, (double)iValue / (double)iDivisor);
#pragma GCC diagnostic pop

    char szGrouped[128];
    FormatDoubleString(szGrouped, sizeof(szGrouped), pszOutput);
    FormatText(pszOutput, iMaxSz, "%s %s", szGrouped, pszUnit);
    return pszOutput;
}

char* FormatByteSizeDefault(int64_t iValue, char* pszOutput, int iMaxSz)
{
    return FormatByteSize(iValue, -2, pszOutput, iMaxSz);
}
