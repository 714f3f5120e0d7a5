// String helpers: reversing, trimming and digit grouping.
#include "Vextal_String.h"

#include <gtest/gtest.h>

#include <string>
#include <string.h>

TEST(ReverseString, ReversesGivenLengthOnly)
{
    struct Case {
        const char* pszIn;
        int iLen;
        bool bResult;
        const char* pszOut;
    } cases[] = {
        {"abcdef", 6, true, "fedcba"},
        {"abcdef", 3, true, "cbadef"},
        {"abcde", 5, true, "edcba"},
        {"a", 1, true, "a"},
        {"ab", 0, true, "ab"},
        {"", 0, false, ""},
    };
    for (const Case& c : cases) {
        char szBuf[16];
        strcpy(szBuf, c.pszIn);
        EXPECT_EQ(c.bResult, ReverseString(szBuf, c.iLen)) << c.pszIn;
        EXPECT_STREQ(c.pszOut, szBuf) << c.pszIn << " len " << c.iLen;
    }
    EXPECT_FALSE(ReverseString(nullptr, 3));
}

TEST(IsWhiteSpace, ExactlyFiveCharacters)
{
    for (int c = -128; c < 128; c++) {
        bool bExpected = c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
        EXPECT_EQ(bExpected, IsWhiteSpace((char)c)) << "code " << c;
    }
}

TEST(LastNonWhiteSpace, ScansBackwardsFromStart)
{
    EXPECT_EQ(2, LastNonWhiteSpace("abc  ", 5));
    EXPECT_EQ(0, LastNonWhiteSpace("a\t\r\n ", 4));
    EXPECT_EQ(-1, LastNonWhiteSpace("   ", 3));
    EXPECT_EQ(-1, LastNonWhiteSpace("abc", -1));
    EXPECT_EQ(1, LastNonWhiteSpace("abc", 1));
}

TEST(Trim, RTrimAndLTrimCases)
{
    struct Case {
        bool bLeft;
        const char* pszIn;
        const char* pszOut;
        int iResult;
    } cases[] = {
        {false, "name \t\r\n", "name", 4},
        {false, "   ", "", 0},
        {false, "a\v", "a\v", 2},
        {false, "a\f ", "a\f", 2},
        {false, " lead", " lead", 5},
        {true, "       Intel(R) Core(TM)", "Intel(R) Core(TM)", 17},
        {true, "\t\r\n x ", "x ", 2},
        {true, "     ", "", 0},
        {true, "\vx", "\vx", 2},
        {true, "\fx", "\fx", 2},
        {true, "none", "none", 4},
    };
    for (const Case& c : cases) {
        char szBuf[64];
        strcpy(szBuf, c.pszIn);
        int iLen = (int)strlen(szBuf);
        int iResult = c.bLeft ? LTrim(szBuf, iLen) : RTrim(szBuf, iLen);
        EXPECT_EQ(c.iResult, iResult) << (c.bLeft ? "LTrim " : "RTrim ") << '"' << c.pszIn << '"';
        EXPECT_STREQ(c.pszOut, szBuf) << (c.bLeft ? "LTrim " : "RTrim ") << '"' << c.pszIn << '"';
    }
}

TEST(Trim, LengthBelowOneLeavesTextAlone)
{
    char szBuf[] = "  x  ";
    EXPECT_EQ(0, RTrim(szBuf, 0));
    EXPECT_EQ(-3, LTrim(szBuf, -3));
    EXPECT_STREQ("  x  ", szBuf);
    char szEmpty[] = "";
    EXPECT_EQ(0, LTrim(szEmpty));
}

TEST(Trim, OneArgumentLTrimMeasuresToTerminator)
{
    char szBuf[] = "  abc  ";
    EXPECT_EQ(5, LTrim(szBuf));
    EXPECT_STREQ("abc  ", szBuf);
}

TEST(FormatDoubleString, WorkedTable)
{
    struct Case {
        const char* pszIn;
        const char* pszOut;
    } cases[] = {
        {"999", "999"},
        {"1234", "1234"},
        {"12345678", "12345678"},
        {"1000.00", "1,000.00"},
        {"8191.99", "8,191.99"},
        {"1234567.891", "1,234,567.891"},
        {"123.4567", "123.4567"},
        {"0.12345678", "0.12345678"},
        {"-1234.5", "-1,234.5"},
        {"-123.45", "-,123.45"},
        {"1234.5678.9", "1,234.5,678.9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char szOut[64];
        memset(szOut, '#', sizeof(szOut));
        EXPECT_EQ(szOut, FormatDoubleString(szOut, sizeof(szOut), c.pszIn));
        EXPECT_STREQ(c.pszOut, szOut) << c.pszIn;
    }
}

TEST(FormatDoubleString, ExactFitAndGuardBytes)
{
    // "1234.56" grouped is "1,234.56": 8 characters, which need 9 bytes with the terminator.
    char szBuf[16];
    memset(szBuf, '#', sizeof(szBuf));
    FormatDoubleString(szBuf + 4, 9, "1234.56");
    EXPECT_STREQ("1,234.56", szBuf + 4);
    EXPECT_EQ(std::string(4, '#'), std::string(szBuf, 4));
    EXPECT_EQ(std::string(3, '#'), std::string(szBuf + 13, 3));

    // Seven characters and the terminator in a size of 8.
    memset(szBuf, '#', sizeof(szBuf));
    FormatDoubleString(szBuf, 8, "1000.0");
    EXPECT_STREQ("1,000.0", szBuf);
    EXPECT_EQ('#', szBuf[8]);
}
