// The command section fed through fake calls (a version word of 0, texts that do not fit the
// 1024-character buffer, calls that scribble on a buffer that is too small), and the four
// directory helpers on the real calls.
#include "Command.h"
#include "SectionLines.h"
#include "TestSupport.h"
#include "Vextal_Directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string.h>

typedef std::vector<std::string> Lines;

// What the fake calls answer. A text that does not fit the caller's buffer gets the answer
// Windows gives (the size needed, terminator included), and the buffer is filled with
// "STALE" text, as a call may leave it: that text must never reach a line.
struct FakeSystem {
    DWORD dwVersion = 0x1DB10106;
    std::map<std::string, std::string> Variables;  // names in upper case
    std::string Directories[4];
    bool bDirectoryFails[4] = {false, false, false, false};
    bool bGrowing = false;  // every answer needs one more character than was offered
};
static FakeSystem Fake;

static std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (char)toupper((unsigned char)c); });
    return text;
}

static int AnswerText(const std::string& text, char* pszBuf, int iMaxSz)
{
    if (Fake.bGrowing) {
        if (pszBuf != NULL && iMaxSz > 0)
            memset(pszBuf, 'S', (size_t)iMaxSz);
        return iMaxSz + 1;
    }
    if ((int)text.size() < iMaxSz) {
        memcpy(pszBuf, text.c_str(), text.size() + 1);
        return (int)text.size();
    }
    for (int i = 0; pszBuf != NULL && i < iMaxSz; i++)
        pszBuf[i] = "STALE"[i % 5];
    return (int)text.size() + 1;
}

static DWORD WINAPI FakeGetVersion()
{
    return Fake.dwVersion;
}

static DWORD WINAPI FakeGetEnvironmentVariable(LPCSTR pszName, LPSTR pszBuf, DWORD dwSize)
{
    auto it = Fake.Variables.find(Upper(pszName));
    if (it == Fake.Variables.end())
        return 0;  // the buffer is left as it was: the previous text
    return (DWORD)AnswerText(it->second, pszBuf, (int)dwSize);
}

static int FakeDirectory(int iWhich, char* pszBuf, int iMaxSz)
{
    if (Fake.bDirectoryFails[iWhich])
        return 0;
    return AnswerText(Fake.Directories[iWhich], pszBuf, iMaxSz);
}
static int FakeWindowsDirectory(char* pszBuf, int iMaxSz)
{
    return FakeDirectory(0, pszBuf, iMaxSz);
}
static int FakeSystemDirectory(char* pszBuf, int iMaxSz)
{
    return FakeDirectory(1, pszBuf, iMaxSz);
}
static int FakeTempDirectory(char* pszBuf, int iMaxSz)
{
    return FakeDirectory(2, pszBuf, iMaxSz);
}
static int FakeCurrentDirectory(char* pszBuf, int iMaxSz)
{
    return FakeDirectory(3, pszBuf, iMaxSz);
}

static const CommandCalls FakeCalls = {FakeGetVersion,      FakeGetEnvironmentVariable,
                                       FakeWindowsDirectory, FakeSystemDirectory,
                                       FakeTempDirectory,    FakeCurrentDirectory};

static FakeSystem OrdinarySystem()
{
    FakeSystem system;
    system.Variables = {{"COMSPEC", "C:\\WINDOWS\\system32\\cmd.exe"},
                        {"PATH", "C:\\WINDOWS\\system32;C:\\WINDOWS"}};
    system.Directories[0] = "C:\\WINDOWS";
    system.Directories[1] = "C:\\WINDOWS\\system32";
    system.Directories[2] = "C:\\Temp\\";
    system.Directories[3] = "D:\\work";
    return system;
}

static Lines RunCommandSection()
{
    return SectionLines(
        [&] { EXPECT_TRUE(WriteCommandInfoWith(TRUE, NULL, FakeCalls)); });
}

// A line as it must come out of the 1024-character line buffer.
static std::string Cut(const std::string& line)
{
    return line.substr(0, 1023);
}

TEST(CommandSection, WholeBlockAndVersionWords)
{
    struct Case {
        DWORD dwVersion;
        const char* pszVersionLine;  // null: no line
    } cases[] = {
        // Windows 7 SP1: the build number 7601 (0x1DB1) is what the high half holds.
        {0x1DB10106, "\t Version: 29.177 "},
        {0x05281234, "\t Version: 5.40 "},
        // Bytes are unsigned: 255, never -1.
        {0xFFFF0000, "\t Version: 255.255 "},
        // Only the high half: a word with only its low half set still gives 0.0.
        {0x0000FFFF, "\t Version: 0.0 "},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        Fake = OrdinarySystem();
        Fake.dwVersion = c.dwVersion;
        Lines expected = {"- Command :", "\t Interpreter: C:\\WINDOWS\\system32\\cmd.exe "};
        if (c.pszVersionLine != nullptr)
            expected.push_back(c.pszVersionLine);
        Lines rest = {"",
                      "- Directory :",
                      "\t Windows: C:\\WINDOWS ",
                      "\t System: C:\\WINDOWS\\system32 ",
                      "\t Temporary: C:\\Temp\\",
                      "\t Current: D:\\work",
                      "\t Path: C:\\WINDOWS\\system32;C:\\WINDOWS "};
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(expected, RunCommandSection()) << std::hex << "version word 0x" << c.dwVersion;
    }
}

TEST(CommandSection, ShortMissingAndFailingTexts)
{
    const Lines WithoutInterpreterAndPath = {
        "- Command :",           "\t Version: 29.177 ",
        "",                      "- Directory :",
        "\t Windows: C:\\WINDOWS ", "\t System: C:\\WINDOWS\\system32 ",
        "\t Temporary: C:\\Temp\\", "\t Current: D:\\work"};
    struct Case {
        const char* pszName;
        void (*pfnShape)(FakeSystem*);
        Lines expected;
    } cases[] = {
        {"interpreter and path missing: the current directory is not shown again",
         [](FakeSystem* p) { p->Variables.clear(); },
         WithoutInterpreterAndPath},
        {"3 characters write no line",
         [](FakeSystem* p) { p->Variables = {{"COMSPEC", "C:\\"}, {"PATH", "D:\\"}}; },
         WithoutInterpreterAndPath},
        {"4 characters write their line",
         [](FakeSystem* p) { p->Variables = {{"COMSPEC", "C:\\a"}, {"PATH", "D:\\b"}}; },
         {"- Command :", "\t Interpreter: C:\\a ", "\t Version: 29.177 ", "", "- Directory :",
          "\t Windows: C:\\WINDOWS ", "\t System: C:\\WINDOWS\\system32 ",
          "\t Temporary: C:\\Temp\\", "\t Current: D:\\work", "\t Path: D:\\b "}},
        {"empty values",
         [](FakeSystem* p) { p->Variables = {{"COMSPEC", ""}, {"PATH", ""}}; },
         WithoutInterpreterAndPath},
        {"failing directories leave out their lines only",
         [](FakeSystem* p) {
             p->bDirectoryFails[0] = true;
             p->bDirectoryFails[3] = true;
         },
         {"- Command :", "\t Interpreter: C:\\WINDOWS\\system32\\cmd.exe ", "\t Version: 29.177 ",
          "", "- Directory :", "\t System: C:\\WINDOWS\\system32 ", "\t Temporary: C:\\Temp\\",
          "\t Path: C:\\WINDOWS\\system32;C:\\WINDOWS "}},
        {"percent signs are text",
         [](FakeSystem* p) {
             p->Variables = {{"COMSPEC", "C:\\100%\\cmd %s%d%n.exe"}, {"PATH", "%PATH%;C:\\%x"}};
             p->Directories[3] = "D:\\50%%";
         },
         {"- Command :", "\t Interpreter: C:\\100%\\cmd %s%d%n.exe ", "\t Version: 29.177 ", "",
          "- Directory :", "\t Windows: C:\\WINDOWS ", "\t System: C:\\WINDOWS\\system32 ",
          "\t Temporary: C:\\Temp\\", "\t Current: D:\\50%%", "\t Path: %PATH%;C:\\%x "}},
    };
    for (const Case& c : cases) {
        Fake = OrdinarySystem();
        c.pfnShape(&Fake);
        EXPECT_EQ(c.expected, RunCommandSection()) << c.pszName;
    }
}

// A text that does not fit the 1024-character buffer is read whole and shown cut to the
// line buffer; the buffer's stale content never shows.
TEST(CommandSection, TextsThatDoNotFitAreReadWholeAndCut)
{
    std::string digits;
    for (int i = 0; digits.size() < 6000; i++)
        digits += std::to_string(i) + ";";
    for (size_t iLength : {1023u, 1024u, 1025u, 2047u, 5000u}) {
        SCOPED_TRACE("length " + std::to_string(iLength));
        std::string value = "C:\\" + digits.substr(0, iLength - 3);
        Fake = OrdinarySystem();
        Fake.Variables = {{"COMSPEC", "I" + value.substr(1)}, {"PATH", value}};
        Fake.Directories[0] = "W" + value.substr(1);
        Fake.Directories[2] = "T" + value.substr(1);
        Fake.Directories[3] = "K" + value.substr(1);
        Lines lines = RunCommandSection();
        Lines expected = {"- Command :",
                          Cut("\t Interpreter: I" + value.substr(1) + " "),
                          "\t Version: 29.177 ",
                          "",
                          "- Directory :",
                          Cut("\t Windows: W" + value.substr(1) + " "),
                          "\t System: C:\\WINDOWS\\system32 ",
                          Cut("\t Temporary: T" + value.substr(1)),
                          Cut("\t Current: K" + value.substr(1)),
                          Cut("\t Path: " + value + " ")};
        EXPECT_EQ(expected, lines);
        for (const std::string& line : lines)
            EXPECT_EQ(std::string::npos, line.find("STALE")) << line.substr(0, 40);
    }
}

TEST(CommandSection, TextThatKeepsGrowingIsLeftOut)
{
    Fake = OrdinarySystem();
    Fake.bGrowing = true;
    EXPECT_EQ((Lines{"- Command :", "\t Version: 29.177 ", "", "- Directory :"}),
              RunCommandSection());
}

// The four helpers on the real calls: the (buffer, size) form, the call's answer unchanged.
TEST(DirectoryHelpers, AnswerAsTheirWindowsCalls)
{
    std::string dir = MakeTempDir("directory-helpers");
    std::string temp = dir + "\\temp";
    CreateDirectoryA(temp.c_str(), NULL);
    char szOldCwd[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof(szOldCwd), szOldCwd);
    char szOldTmp[4096] = "";
    DWORD dwOldTmp = GetEnvironmentVariableA("TMP", szOldTmp, sizeof(szOldTmp));
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", temp.c_str()));

    char szWindows[MAX_PATH] = "", szSystem[MAX_PATH] = "";
    GetWindowsDirectoryA(szWindows, sizeof(szWindows));
    GetSystemDirectoryA(szSystem, sizeof(szSystem));
    struct Case {
        const char* pszName;
        int (*pfnHelper)(char*, int);
        std::string expected;
    } cases[] = {
        {"windows", GetWindowsDirectoryPath, szWindows},
        {"system", GetSystemDirectoryPath, szSystem},
        {"temp", GetTempDirectoryPath, temp + "\\"},
        {"current", GetCurrentDirectoryPath, dir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_GT(c.expected.size(), 3u);
        int iLen = (int)c.expected.size();
        char szBuf[MAX_PATH + 8];

        memset(szBuf, '#', sizeof(szBuf));
        EXPECT_EQ(iLen, c.pfnHelper(szBuf, sizeof(szBuf)));
        EXPECT_EQ(c.expected, szBuf);

        // Exact fit: the text and its terminator.
        memset(szBuf, '#', sizeof(szBuf));
        EXPECT_EQ(iLen, c.pfnHelper(szBuf, iLen + 1));
        EXPECT_EQ(c.expected, szBuf);
        EXPECT_EQ('#', szBuf[iLen + 1]);

        // One short: the size needed, terminator included, and the buffer left as it was.
        memset(szBuf, '#', sizeof(szBuf));
        EXPECT_EQ(iLen + 1, c.pfnHelper(szBuf, iLen));
        EXPECT_EQ(std::string(sizeof(szBuf), '#'), std::string(szBuf, sizeof(szBuf)));

        // No buffer at all, and a negative size that must not become a huge one.
        EXPECT_EQ(iLen + 1, c.pfnHelper(NULL, 0));
        memset(szBuf, '#', sizeof(szBuf));
        EXPECT_EQ(iLen + 1, c.pfnHelper(szBuf, -5));
        EXPECT_EQ('#', szBuf[0]);
    }

    SetCurrentDirectoryA(szOldCwd);
    SetEnvironmentVariableA("TMP", dwOldTmp != 0 && dwOldTmp < sizeof(szOldTmp) ? szOldTmp : NULL);
}
