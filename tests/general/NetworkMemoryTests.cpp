// The network identity and memory blocks: the name queries, lines from crafted names and
// byte counts, and the blocks of the machine the tests run on.
#include "Memory.h"
#include "Network.h"
#include "SectionLines.h"
#include "Sections.h"
#include "TestSupport.h"
#include "Vextal_SystemNames.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdio.h>
#include <string.h>

static std::string ComputerName()
{
    char szName[MAX_COMPUTERNAME_LENGTH + 64] = "";
    DWORD dwSize = sizeof(szName);
    EXPECT_TRUE(GetComputerNameA(szName, &dwSize));
    return szName;
}

static std::string UserName()
{
    char szName[512] = "";
    DWORD dwSize = sizeof(szName);
    EXPECT_TRUE(GetUserNameA(szName, &dwSize));
    return szName;
}

TEST(SystemNames, NameQueriesOfferTheWholeCapacityEveryTime)
{
    struct Case {
        const char* pszName;
        bool (*pfnQuery)(char*, int);
        std::string expected;
    } cases[] = {
        {"machine", GetMachineName, ComputerName()},
        {"user", GetLoggedOnUserName, UserName()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_FALSE(c.expected.empty());
        char szName[256];
        memset(szName, 'Q', sizeof(szName));
        EXPECT_TRUE(c.pfnQuery(szName, 255));
        EXPECT_EQ(c.expected, szName);
        // Too small by one (no room for the terminator): false, and the buffer left as it was.
        int iShort = (int)c.expected.size();
        memset(szName, 'Q', sizeof(szName));
        EXPECT_FALSE(c.pfnQuery(szName, iShort));
        EXPECT_EQ(std::string(sizeof(szName), 'Q'), std::string(szName, sizeof(szName)));
        // The next call is offered its full capacity again.
        EXPECT_TRUE(c.pfnQuery(szName, iShort + 1));
        EXPECT_EQ(c.expected, szName);
    }
}

TEST(NetworkBlock, LinesFromCraftedNames)
{
    std::string name237(237, 'm'), name240(240, 'u');
    struct Case {
        const char* pszName;
        const char* pszMachine;
        const char* pszUser;
        int iSecure;
        std::vector<std::string> expected;
    } cases[] = {
        {"both names", "BOX", "anna", 0,
         {"- Windows Network :", "\t Machine Name : BOX", "\t User Name : anna",
          "\t Security Present : False"}},
        {"machine name failed", nullptr, "anna", 1,
         {"- Windows Network :", "\t User Name : anna", "\t Security Present : True"}},
        {"user name failed", "BOX", nullptr, -1,
         {"- Windows Network :", "\t Machine Name : BOX", "\t Security Present : True"}},
        {"both failed", nullptr, nullptr, 0,
         {"- Windows Network :", "\t Security Present : False"}},
        {"empty names", "", "", 0,
         {"- Windows Network :", "\t Machine Name : ", "\t User Name : ",
          "\t Security Present : False"}},
        {"percent signs are text", "%s%d", "100%", 0,
         {"- Windows Network :", "\t Machine Name : %s%d", "\t User Name : 100%",
          "\t Security Present : False"}},
        // The line buffer holds 254 characters: these names are the longest that fit whole.
        {"longest names that fit", name237.c_str(), name240.c_str(), 0,
         {"- Windows Network :", "\t Machine Name : " + name237, "\t User Name : " + name240,
          "\t Security Present : False"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> lines = SectionLines([&c] {
            WriteNetworkLines(TRUE, NULL, c.pszMachine, c.pszUser, c.iSecure);
        });
        EXPECT_EQ(c.expected, lines) << ShowLines(lines);
    }
}

TEST(NetworkBlock, NamesTooLongForTheLineAreCut)
{
    for (size_t iExtra : {1u, 17u}) {
        std::string machine(237 + iExtra, 'm'), user(240 + iExtra, 'u');
        std::vector<std::string> lines = SectionLines([&] {
            WriteNetworkLines(TRUE, NULL, machine.c_str(), user.c_str(), 0);
        });
        ASSERT_EQ(4u, lines.size()) << ShowLines(lines);
        EXPECT_EQ("\t Machine Name : " + std::string(237, 'm'), lines[1]) << iExtra;
        EXPECT_EQ("\t User Name : " + std::string(240, 'u'), lines[2]) << iExtra;
    }
}

TEST(NetworkBlock, RealMachine)
{
    std::vector<std::string> lines =
        SectionLines([] { WriteNetworkInfo(TRUE, NULL); });
    std::vector<std::string> expected = {
        "- Windows Network :", "\t Machine Name : " + ComputerName(),
        "\t User Name : " + UserName(),
        std::string("\t Security Present : ") +
            (GetSystemMetrics(SM_SECURE) != 0 ? "True" : "False")};
    EXPECT_EQ(expected, lines) << ShowLines(lines);
}

TEST(MemoryBlock, LinesFromCraftedCounts)
{
    const ULONGLONG GB = 1ull << 30, MB = 1ull << 20;
    struct Case {
        const char* pszName;
        ULONGLONG ullTotal, ullAvail;
        const char *pszTotal, *pszUsed, *pszFree;
    } cases[] = {
        {"8 GB, 3 free", 8 * GB, 3 * GB, "8.00 GB", "5.00 GB", "3.00 GB"},
        {"used crosses a unit", 2 * GB + 512 * MB, 1024 * MB + 512 * MB, "2.50 GB", "1.00 GB",
         "1.50 GB"},
        {"nothing free", 6 * GB, 0, "6.00 GB", "6.00 GB", "0 B"},
        {"all free", 512 * MB, 512 * MB, "512.00 MB", "0 B", "512.00 MB"},
        // A failed query leaves the zeroed record: the total keeps its two decimals.
        {"zeroed record", 0, 0, "0.00 B", "0 B", "0 B"},
        {"plain bytes", 1000, 1, "1,000.00 B", "999 B", "1 B"},
        {"beyond 32 bits", 5 * GB + 1, 4 * GB + 1, "5.00 GB", "1.00 GB", "4.00 GB"},
        // A total cut to 32 bits beside the true free figure: used is none, never negative.
        {"more free than total", 3 * GB + 552 * MB, 22 * GB + 800 * MB, "3.54 GB", "0 B",
         "22.78 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> lines = SectionLines(
            [&c] { WriteMemoryLines(TRUE, NULL, c.ullTotal, c.ullAvail); });
        std::vector<std::string> expected = {
            "- Memory Information :", std::string("\t Total Physical Memory: ") + c.pszTotal,
            std::string("\t Used Memory: ") + c.pszUsed,
            std::string("\t Free Memory: ") + c.pszFree};
        EXPECT_EQ(expected, lines) << ShowLines(lines);
    }
}

TEST(MemoryBlock, RealMachine)
{
    std::vector<std::string> lines =
        SectionLines([] { WriteMemoryInfo(TRUE, NULL); });
    // A machine that runs these tests has at least a megabyte, so every size has its unit
    // and two decimals.
    const std::string size = "[0-9]{1,3}(,[0-9]{3})*\\.[0-9]{2} (KB|MB|GB|TB)";
    // Under a user-mode emulator a 32-bit process is told a total cut to 32 bits beside the
    // true free figure. This process asks the same call: where it sees more free than total,
    // the used line must be none, and the test says it treated that line so.
    MEMORYSTATUSEX status;
    memset(&status, 0, sizeof(status));
    status.dwLength = sizeof(status);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    std::string used = size;
    if (status.ullAvailPhys > status.ullTotalPhys) {
        used = "0 B";
        printf("note: this process is told %llu bytes free of %llu in all; the used line is "
               "checked as none\n",
               (unsigned long long)status.ullAvailPhys, (unsigned long long)status.ullTotalPhys);
    }
    std::vector<std::string> patterns = {"- Memory Information :",
                                         "\t Total Physical Memory: " + size,
                                         "\t Used Memory: " + used, "\t Free Memory: " + size};
    ASSERT_EQ(patterns.size(), lines.size()) << ShowLines(lines);
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i])))
            << "[" << lines[i] << "] does not match [" << patterns[i] << "]";
}
