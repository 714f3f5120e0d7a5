// The fatal error report, seen from outside: a child process trips a check, the test reads
// the box it shows, presses OK and checks that the child ended without going on.
#include "TestSupport.h"
#include "Vextal_FatalError.h"
#include "Vextal_ListBox.h"
#include "Vextal_String.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

// Each child writes this marker if it ever gets past the failed check.
static std::string MarkerPath()
{
    return ExeDir() + "\\..\\test-tmp\\fatal-marker.txt";
}

static int ReachedAfterCheck()
{
    WriteFileBytes(MarkerPath(), "went on");
    return 0;
}

TEST_CHILD(fatal_listbox)
{
    TestListBox box;
    std::string text(255, 'x');
    SendMessageA(box.hList, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)text.c_str());
    SendMessageA(box.hList, LB_SETCURSEL, 0, 0);
    char szBuf[255];
    GetListBoxItemText(szBuf, sizeof(szBuf), box.hList);
    return ReachedAfterCheck();
}

TEST_CHILD(fatal_group_separator)
{
    // "1234.5" grouped is "1,234.5"; with size 5, the separator falls on position 5.
    char szBuf[5];
    FormatDoubleString(szBuf, 5, "1234.5");
    return ReachedAfterCheck();
}

TEST_CHILD(fatal_group_character)
{
    // With size 3 the fourth character ("4.56" back to front) lands on position 3.
    char szBuf[3];
    FormatDoubleString(szBuf, 3, "12.456");
    return ReachedAfterCheck();
}

TEST_CHILD(fatal_group_nine_in_eight)
{
    char szBuf[8];
    FormatDoubleString(szBuf, 8, "12345.00");
    return ReachedAfterCheck();
}

TEST_CHILD(fatal_group_no_room_for_terminator)
{
    // "1,000.5" is 7 characters: it fills a size of 7 and leaves no room for the terminator.
    char szBuf[7];
    FormatDoubleString(szBuf, 7, "1000.5");
    return ReachedAfterCheck();
}

TEST_CHILD(fatal_short_copy)
{
    char szBuf[3];
    FormatDoubleString(szBuf, 3, "123");
    return ReachedAfterCheck();
}

struct FatalCase {
    const char* pszChild;
    const char* pszProcedure;
    const char* pszSource;
    const char* pszExpression;
    int iLine;
};

static const FatalCase FatalCases[] = {
    {"fatal_listbox", "GetListBoxItemText", "..\\@Libraries\\Vextal\\Vextal_ListBox",
     "GetListBoxItemLength(hWnd, iItemPos) >= iMaxSz", 148},
    {"fatal_group_separator", "FormatDoubleString", "..\\@Libraries\\Vextal\\Vextal_String",
     "iWPos >= iMaxSz", 1081},
    {"fatal_group_character", "FormatDoubleString", "..\\@Libraries\\Vextal\\Vextal_String",
     "iWPos >= iMaxSz", 1088},
    {"fatal_group_nine_in_eight", "FormatDoubleString", "..\\@Libraries\\Vextal\\Vextal_String",
     "iWPos >= iMaxSz", 1088},
    {"fatal_group_no_room_for_terminator", "FormatDoubleString",
     "..\\@Libraries\\Vextal\\Vextal_String", "iWPos >= iMaxSz", 1094},
    {"fatal_short_copy", "FormatDoubleString", "..\\@Libraries\\Vextal\\Vextal_String",
     "iLen >= iMaxSz", 1071},
};

static BOOL CALLBACK CollectStaticText(HWND hWnd, LPARAM lParam)
{
    char szClass[32] = "";
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    std::string text = RemoteWindowText(hWnd);
    std::string* pLongest = (std::string*)lParam;
    if (_stricmp(szClass, "Static") == 0 && text.size() > pLongest->size())
        *pLongest = text;
    return TRUE;
}

TEST(FatalError, ReportBoxAndProcessEnd)
{
    for (const FatalCase& c : FatalCases) {
        SCOPED_TRACE(c.pszChild);
        DeleteFileA(MarkerPath().c_str());
        DWORD dwPid = 0;
        HANDLE hChild = StartProcess(ChildCommandLine(c.pszChild), &dwPid);
        ASSERT_NE(nullptr, hChild);

        HWND hBox = WaitForProcessWindow(dwPid, "Fatal Application Error!");
        ASSERT_NE(nullptr, hBox) << "no report box";
        // System-modal boxes stay above all other windows.
        EXPECT_TRUE(GetWindowLongPtrA(hBox, GWL_EXSTYLE) & WS_EX_TOPMOST);
        // One button (OK) and an icon.
        EXPECT_NE(nullptr, GetDlgItem(hBox, IDOK));
        EXPECT_EQ(nullptr, GetDlgItem(hBox, IDCANCEL));

        std::string text;
        EnumChildWindows(hBox, CollectStaticText, (LPARAM)&text);
        std::string expectedHead =
            std::string("A fatal error has occured and the application must terminate.\r\n"
                        "\tPlease take note of the following error message and conditions.\t\n"
                        "\r\nProcedure: ") +
            c.pszProcedure + "\r\nSource File: " + c.pszSource + "\r\nBuild Date/Time: ";
        EXPECT_EQ(expectedHead, text.substr(0, expectedHead.size()));
        std::string rest = text.substr(std::min(expectedHead.size(), text.size()));
        std::regex pattern("^[A-Z][a-z][a-z] [ 123]\\d \\d{4} \\(\\d\\d:\\d\\d:\\d\\d\\)\r\n"
                           "Expression: \"(.*)\"\r\nLine: (\\d+)\r\n\r\nBuffer too small\\.$");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(rest, match, pattern)) << rest;
        EXPECT_EQ(c.pszExpression, match[1].str());
        EXPECT_EQ(std::to_string(c.iLine), match[2].str());

        PostMessageA(hBox, WM_COMMAND, IDOK, 0);
        ProcessResult result = FinishProcess(hChild, 20000);
        EXPECT_TRUE(result.bFinished);
        EXPECT_EQ((DWORD)FATAL_ERROR_EXIT_CODE, result.dwExitCode);
        EXPECT_FALSE(FileExistsAt(MarkerPath())) << "the child went on after the report";
    }
}

TEST(FatalError, ReportTextLayout)
{
    char szText[2048];
    FormatFatalErrorText(szText, sizeof(szText), "Proc", "..\\Src", "Dec  7 2026", "01:02:03",
                         "a >= b", 42, "Buffer too small.");
    EXPECT_STREQ("A fatal error has occured and the application must terminate.\r\n"
                 "\tPlease take note of the following error message and conditions.\t\n\r\n"
                 "Procedure: Proc\r\n"
                 "Source File: ..\\Src\r\n"
                 "Build Date/Time: Dec  7 2026 (01:02:03)\r\n"
                 "Expression: \"a >= b\"\r\n"
                 "Line: 42\r\n"
                 "\r\n"
                 "Buffer too small.",
                 szText);
}
