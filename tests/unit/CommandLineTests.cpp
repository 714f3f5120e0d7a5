// The command-line text after the program's name.
#include "CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, SkipsProgramNameAndControlCharacters)
{
    struct Case {
        const char* pszCmdLine;
        const char* pszText;
    } cases[] = {
        {"Corvale.exe", ""},
        {"Corvale.exe   \t ", ""},
        {"Corvale.exe report.txt", "report.txt"},
        {"Corvale.exe \t \t report.txt", "report.txt"},
        {"Corvale.exe\treport.txt", "report.txt"},
        {"Corvale.exe \x01\x1f report.txt", "report.txt"},
        {"Corvale.exe \"report.txt\"", "\"report.txt\""},
        {"Corvale.exe my report.txt  ", "my report.txt  "},
        {"\"C:\\Program Files\\Tools\\Corvale.exe\" out.txt", "out.txt"},
        // A closing quote does not end the name: the text after it still belongs to it.
        {"\"C:\\Program Files\\Tools\\Corvale.exe\"out.txt", ""},
        {"\"C:\\Program Files\\Tools\\Corvale.exe\"out.txt x.txt", "x.txt"},
        {"C:\\Tools\\\"Odd Dir\"\\Corvale.exe  a b", "a b"},
        {"\"unterminated quote name.exe report.txt", ""},
        {"Corvale.exe a\tb \"c\"", "a\tb \"c\""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.pszText, SkipProgramName(c.pszCmdLine, 1252)) << c.pszCmdLine;
}

TEST(CommandLine, LeadByteTakesItsTrailByte)
{
    // In code page 932, 0x82 is a lead byte: the blank after it belongs to the character, so
    // the name runs on to the next blank. In code page 1252 it is an ordinary character.
    const char* pszCmdLine = "Corv\x82 le.exe report.txt";
    EXPECT_STREQ("report.txt", SkipProgramName(pszCmdLine, 932));
    EXPECT_STREQ("le.exe report.txt", SkipProgramName(pszCmdLine, 1252));
    // A lead byte at the very end does not carry the scan past the terminator.
    EXPECT_STREQ("", SkipProgramName("Corvale\x82", 932));
    // A lead byte whose trail byte is a quote: the quote does not open a quoted part.
    EXPECT_STREQ("x", SkipProgramName("Corv\x82\" x", 932));
}

TEST(CommandLine, OnlySlashOrDashQuestionMarkAsksForUsage)
{
    struct Case {
        const char* pszText;
        bool bUsage;
    } cases[] = {
        {"/?", true},
        {"-?", true},
        {"/? \t ", true},
        {"-?\x01", true},
        {"", false},
        {"?", false},
        {"/", false},
        {"/h", false},
        {"//?", false},
        {" /?", false},
        {"/?x", false},
        {"/? x", false},
        {"/?.txt", false},
        {"\"/?\"", false},
        {"report.txt", false},
        {"--?", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bUsage, IsUsageRequest(c.pszText)) << "\"" << c.pszText << "\"";
}
