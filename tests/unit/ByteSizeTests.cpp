// Byte sizes with units.
#include "Vextal_ByteSize.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>

TEST(FormatByteSize, WorkedTable)
{
    struct Case {
        int64_t iValue;
        int iPrecision;
        const char* pszText;
    } cases[] = {
        {0, -2, "0 B"},
        {512, -2, "512 B"},
        {1023, -2, "1023 B"},
        {1023, 2, "1,023.00 B"},
        {1024, -2, "1.00 KB"},
        {1536, -2, "1.50 KB"},
        {1048575, -2, "1,024.00 KB"},
        {1048576, -2, "1.00 MB"},
        {3500000, -3, "3.338 MB"},
        {123456789, -1, "117.7 MB"},
        {5000000000LL, 2, "4.66 GB"},
        {17179869184LL, 0, "16 GB"},
        {(int64_t)1 << 40, -2, "1.00 TB"},
        {INT64_MAX, -2, "8,192.00 PB"},
        {-5000, -2, "-5000 B"},
        {-5000, 2, "-5,000.00 B"},
        {100, 3, "100.000 B"},
        {100, -3, "100 B"},
        {((int64_t)1 << 50) - 1, -2, "1,024.00 TB"},
        {(int64_t)1 << 50, -2, "1.00 PB"},
        {INT64_MIN, -2, "-9223372036854775808 B"},
        {1073741824LL * 1023, 0, "1023 GB"},
    };
    for (const Case& c : cases) {
        char szOut[64];
        memset(szOut, '#', sizeof(szOut));
        EXPECT_EQ(szOut, FormatByteSize(c.iValue, c.iPrecision, szOut, sizeof(szOut)));
        EXPECT_STREQ(c.pszText, szOut) << c.iValue << " precision " << c.iPrecision;
    }
}

// The rounding every report has shown: the count as a double (53 bits, nearest, ties to
// even), divided by its unit, printed with its exact binary value rounded to the decimals
// asked, ties to even. A report compared with an older one must show the same digits.
TEST(FormatByteSize, RoundingAsReportsHaveAlwaysShownIt)
{
    struct Case {
        const char* pszCase;
        int64_t iValue;
        int iPrecision;
        const char* pszText;
    } cases[] = {
        {"1.125 KB is a tie: to the even 2", 1152, -2, "1.12 KB"},
        {"1.375 KB is a tie: to the even 8", 1408, -2, "1.38 KB"},
        {"1.625 KB is a tie: to the even 2", 1664, -2, "1.62 KB"},
        {"1.125 GB is a tie", 1207959552LL, -2, "1.12 GB"},
        {"1.5 KB without decimals", 1536, 0, "2 KB"},
        {"2.5 KB without decimals", 2560, 0, "2 KB"},
        {"3.5 KB without decimals", 3584, 0, "4 KB"},
        {"just below a carry", 1048570, -2, "1,023.99 KB"},
        {"carried into the next thousand", ((int64_t)1 << 50) - 1, -2, "1,024.00 TB"},
        {"exact binary digits, then zeros", 1025, 12, "1.000976562500 KB"},
        {"exact binary digits, rounded", ((int64_t)1 << 60) + 256, 20,
         "1,024.00000000000022737368 PB"},
        {"2^63 - 1 is 2^63 as a double", INT64_MAX, -3, "8,192.000 PB"},
        {"2^63 - 1 with many decimals", INT64_MAX, 20, "8,192.00000000000000000000 PB"},
        {"2^53 + 1 is 2^53 as a double", ((int64_t)1 << 53) + 1, 0, "8 PB"},
        // Counts of 2^63 and more, as an unsigned subtraction that went below zero gives.
        {"2^64 - 1", (int64_t)UINT64_MAX, -2, "-1 B"},
        {"2^64 - 4096", (int64_t)0xFFFFFFFFFFFFF000ULL, -2, "-4096 B"},
        {"2^63 + 1 rounds as a double", (int64_t)0x8000000000000001ULL, -2,
         "-9223372036854775808 B"},
        {"2^63 + 1 with decimals", (int64_t)0x8000000000000001ULL, 2,
         "-9,223,372,036,854,775,808.00 B"},
    };
    for (const Case& c : cases) {
        char szOut[64];
        memset(szOut, '#', sizeof(szOut));
        FormatByteSize(c.iValue, c.iPrecision, szOut, sizeof(szOut));
        EXPECT_STREQ(c.pszText, szOut) << c.pszCase;
    }
}

TEST(FormatByteSize, DefaultPrecisionIsMinusTwo)
{
    char szA[64], szB[64];
    for (int64_t v : {(int64_t)0, (int64_t)1023, (int64_t)1536, (int64_t)5000000000LL}) {
        FormatByteSizeDefault(v, szA, sizeof(szA));
        FormatByteSize(v, -2, szB, sizeof(szB));
        EXPECT_STREQ(szB, szA) << v;
    }
}

TEST(FormatByteSize, NeverWritesPastTheGivenSize)
{
    // Sizes from 1 up to past the full text: the text is terminated within the size (the
    // plain number is cut before it is grouped, so a cut text need not be a prefix of the
    // full one), and the guard bytes after the buffer are untouched.
    const std::string full = "8,192.00 PB";
    for (int iSize = 1; iSize <= 16; iSize++) {
        char szBuf[32];
        memset(szBuf, '#', sizeof(szBuf));
        FormatByteSize(INT64_MAX, -2, szBuf, iSize);
        ASSERT_LT(strnlen(szBuf, sizeof(szBuf)), (size_t)iSize) << "size " << iSize;
        if (iSize > (int)full.size())
            EXPECT_EQ(full, std::string(szBuf));
        else
            EXPECT_EQ((size_t)iSize - 1, strlen(szBuf)) << "size " << iSize;
        for (int i = iSize; i < (int)sizeof(szBuf); i++)
            ASSERT_EQ('#', szBuf[i]) << "size " << iSize << " byte " << i;
    }
}

TEST(FormatByteSize, ExtremePrecisionsStayInBounds)
{
    char szBuf[80];
    memset(szBuf, '#', sizeof(szBuf));
    FormatByteSize(1536, INT32_MIN, szBuf, 64);
    EXPECT_EQ(63u, strlen(szBuf));
    EXPECT_EQ(0, strncmp(szBuf, "1.5000", 6));
    for (int i = 64; i < (int)sizeof(szBuf); i++)
        ASSERT_EQ('#', szBuf[i]);

    memset(szBuf, '#', sizeof(szBuf));
    FormatByteSize(1536, 999999, szBuf, 64);
    EXPECT_EQ(63u, strlen(szBuf));
    for (int i = 64; i < (int)sizeof(szBuf); i++)
        ASSERT_EQ('#', szBuf[i]);
}
