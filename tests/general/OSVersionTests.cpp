// The OS version block: the name and version text for every platform and version, the
// yes/no lines from crafted metrics, a failing version query, and the real line under the
// Windows versions Wine can pretend to be.
#include "OSVersion.h"
#include "SectionLines.h"
#include "Sections.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string.h>

// Checks the version block at three levels: the text made from a crafted record, the whole block
// with the system calls replaced, and the report of the real program. MakeVersion builds the
// records for the first two. The replaced calls read their answers from the global Fake and note
// there what was wrong with the records they received, so a test must fill Fake before a run and
// look at its problems afterwards. The end-to-end test starts renamed copies of the program, one
// for each Windows version, and compares the start of their General category.
static OSVERSIONINFOEXA MakeVersion(DWORD dwPlatform, DWORD dwMajor, DWORD dwMinor,
                                    DWORD dwBuild, const char* pszCSD)
{
    OSVERSIONINFOEXA info;
    memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwPlatformId = dwPlatform;
    info.dwMajorVersion = dwMajor;
    info.dwMinorVersion = dwMinor;
    info.dwBuildNumber = dwBuild;
    // Copies up to the field's 128 bytes and fills the rest with zeros. A text of 128 characters
    // or more would leave the field without a terminator.
    strncpy(info.szCSDVersion, pszCSD, sizeof(info.szCSDVersion));
    return info;
}

// Platform 1 picks the name by the minor version: 0, 10 and 90 have names, others give plain
// Windows. On platform 2 both numbers count, so 5.1 is XP but 6.1 has no name. A nonzero R2
// metric, negative included, adds R2 to 5.2 on platform 2 and changes nothing in the other rows
// that set it. Platforms 0 and 3 get no name, whatever the version. The fixed build 7 and text SP
// show that the tail is the same throughout.
TEST(OSVersionText, NameSuffixForEveryPlatformAndVersion)
{
    struct Case {
        DWORD dwPlatform, dwMajor, dwMinor;
        int iServerR2;
        const char* pszExpected;
    } cases[] = {
        {0, 3, 10, 0, "Windows 3.10 (Build 7) SP"},
        {0, 4, 0, 1, "Windows 4.0 (Build 7) SP"},
        {1, 4, 0, 0, "Windows 95 4.0 (Build 7) SP"},
        {1, 9, 0, 0, "Windows 95 9.0 (Build 7) SP"},  // the major version is not looked at
        {1, 4, 10, 0, "Windows 98 4.10 (Build 7) SP"},
        {1, 4, 90, 0, "Windows ME 4.90 (Build 7) SP"},
        {1, 4, 3, 0, "Windows 4.3 (Build 7) SP"},
        {1, 5, 2, 1, "Windows 5.2 (Build 7) SP"},
        {2, 3, 51, 0, "Windows NT 3.51 (Build 7) SP"},
        {2, 4, 0, 0, "Windows NT 4.0 (Build 7) SP"},
        {2, 5, 0, 0, "Windows 2000 5.0 (Build 7) SP"},
        {2, 5, 1, 0, "Windows XP 5.1 (Build 7) SP"},
        {2, 5, 2, 0, "Windows 2003 5.2 (Build 7) SP"},
        {2, 5, 2, 1, "Windows 2003 R2 5.2 (Build 7) SP"},
        {2, 5, 2, -5, "Windows 2003 R2 5.2 (Build 7) SP"},
        {2, 5, 3, 1, "Windows 5.3 (Build 7) SP"},
        {2, 6, 0, 0, "Windows Vista 6.0 (Build 7) SP"},
        {2, 6, 1, 0, "Windows 6.1 (Build 7) SP"},
        {2, 6, 2, 0, "Windows 6.2 (Build 7) SP"},
        {2, 10, 0, 0, "Windows 10.0 (Build 7) SP"},
        {2, 2, 0, 0, "Windows 2.0 (Build 7) SP"},
        {3, 5, 1, 0, "Windows 5.1 (Build 7) SP"},
        {3, 6, 0, 0, "Windows 6.0 (Build 7) SP"},
    };
    for (const Case& c : cases) {
        OSVERSIONINFOEXA info = MakeVersion(c.dwPlatform, c.dwMajor, c.dwMinor, 7, "SP");
        char szText[256];
        EXPECT_TRUE(MakeOSVersionText(&info, c.iServerR2, szText, 255));
        EXPECT_STREQ(c.pszExpected, szText) << "platform " << c.dwPlatform << ", " << c.dwMajor
                                           << "." << c.dwMinor << ", R2 metric "
                                           << c.iServerR2;
    }
}

// Just the low 16 bits of the build are printed: 0x040A08AE gives 0x08AE = 2222, while its high
// half holds 4 and 10, the version again. So 0xFFFFFFFF gives 65535 and 0x00010000 gives 0.
TEST(OSVersionText, BuildLow16BitsAndServicePackText)
{
    struct Case {
        const char* pszName;
        DWORD dwBuild;
        std::string csd;
        std::string expected;
    } cases[] = {
        {"9x build with version in high bits", 0x040A08AE, " A ",
         "Windows 98 4.10 (Build 2222)  A "},
        {"all bits set", 0xFFFFFFFF, "", "Windows 98 4.10 (Build 65535) "},
        {"only high bits", 0x00010000, "x", "Windows 98 4.10 (Build 0) x"},
        {"127-character service-pack text", 1, std::string(127, 's'),
         "Windows 98 4.10 (Build 1) " + std::string(127, 's')},
        // A field without its terminator is read no further than its 128 bytes.
        {"128 bytes without terminator", 1, std::string(128, 'u'),
         "Windows 98 4.10 (Build 1) " + std::string(128, 'u')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Keeps the record and the bytes behind it in one object, so a read past the record meets
        // known, nonzero bytes.
        struct {
            OSVERSIONINFOEXA info;
            char after[16];
        } record;
        record.info = MakeVersion(1, 4, 10, c.dwBuild, "");
        // Copies no terminator. The shorter texts end at the zeros MakeVersion left, and the one
        // of 128 bytes fills the field to its last byte. A row's text must not be longer than
        // that.
        memcpy(record.info.szCSDVersion, c.csd.data(), c.csd.size());
        // No zero byte after the text field either, so that only the field's own size can
        // stop a read of it.
        record.info.wServicePackMajor = 0x7676;
        record.info.wServicePackMinor = 0x7676;
        record.info.wSuiteMask = 0x7676;
        record.info.wProductType = 'v';
        record.info.wReserved = 'v';
        memset(record.after, 'Z', sizeof(record.after));
        char szText[512];
        // The capacity is the full buffer here, with room for the longest text and its terminator,
        // so true is expected.
        EXPECT_TRUE(MakeOSVersionText(&record.info, 0, szText, sizeof(szText)));
        EXPECT_EQ(c.expected, szText);
    }
}

// The capacity includes the terminator: 11 leaves ten characters, just "Windows XP", with the zero
// at index 10. Index 11 must keep its Q, which shows that nothing is written past the capacity. A
// cut text is still terminated, but the result is false.
TEST(OSVersionText, CutToCapacity)
{
    OSVERSIONINFOEXA info = MakeVersion(2, 5, 1, 2600, "Service Pack 3");
    char szText[16];
    memset(szText, 'Q', sizeof(szText));
    EXPECT_FALSE(MakeOSVersionText(&info, 0, szText, 11));
    EXPECT_STREQ("Windows XP", szText);
    EXPECT_EQ('Q', szText[11]);
}

// A stand-in for GetVersionExA and GetSystemMetrics.
struct FakeSystem {
    // When false, the version query fails after its checks, and the version below is never handed
    // out.
    bool bVersionSucceeds;
    OSVERSIONINFOEXA version;
    int iDBCS, iDebug, iServerR2;
    std::vector<std::string> problems;  // what the stand-in saw wrong in the records it got
};
// Global because the replaced calls are plain function pointers with the system's signatures and
// have no parameter for test data.
static FakeSystem Fake;

static BOOL WINAPI FakeGetVersionEx(LPOSVERSIONINFOA pInfo)
{
    // The caller states which record it passes through this field, so it is checked before any
    // other byte is read. Both the short and the extended record are accepted; another size is
    // noted and refused, as its real length would be unknown.
    DWORD dwSize = pInfo->dwOSVersionInfoSize;
    if (dwSize != sizeof(OSVERSIONINFOA) && dwSize != sizeof(OSVERSIONINFOEXA)) {
        Fake.problems.push_back("record size " + std::to_string(dwSize));
        return FALSE;
    }
    const BYTE* pBytes = (const BYTE*)pInfo;
    // Starts behind the size field, the one part the caller has to fill in.
    for (DWORD i = sizeof(DWORD); i < dwSize; i++)
        if (pBytes[i] != 0) {
            Fake.problems.push_back("record of " + std::to_string(dwSize) +
                                    " bytes not zeroed at byte " + std::to_string(i));
            // One note for a record is enough; a record full of stale bytes would otherwise give a
            // message for each of them.
            break;
        }
    // Comes after the checks, so records passed to a failing query are examined as well.
    if (!Fake.bVersionSucceeds)
        return FALSE;
    // Leaves the caller's size field alone and copies no more than the caller's record holds. The
    // short record has the same layout as the start of the extended one, so one copy serves both.
    memcpy((BYTE*)pInfo + sizeof(DWORD), (const BYTE*)&Fake.version + sizeof(DWORD),
           dwSize - sizeof(DWORD));
    return TRUE;
}

static int WINAPI FakeGetSystemMetrics(int iIndex)
{
    switch (iIndex) {
    case SM_DBCSENABLED: return Fake.iDBCS;
    case SM_DEBUG: return Fake.iDebug;
    case SM_SERVERR2: return Fake.iServerR2;
    default:
        // Noted rather than failed here; the tests turn the notes into failures after the block is
        // written.
        Fake.problems.push_back("unexpected metric " + std::to_string(iIndex));
        return 0;
    }
}

// Leaves stale bytes on the stack where the next call's records will lie.
static void __attribute__((noinline)) SoilStack()
{
    // Volatile keeps the compiler from dropping writes that nobody reads, and noinline gives the
    // array a frame of its own, which is free again for the next call.
    volatile BYTE stale[4096];
    for (size_t i = 0; i < sizeof(stale); i++)
        stale[i] = 0xA5;
}

static std::vector<std::string> FakeBlock()
{
    return SectionLines([] {
        // Must come directly before the call under test, inside the same lambda; calls made in
        // between could overwrite the stale bytes.
        SoilStack();
        WriteOSVersionInfoWith(TRUE, NULL, FakeGetVersionEx, FakeGetSystemMetrics);
    });
}

// The rows show that a metric counts as set when it is nonzero: -1 and 2 both give True. The R2
// metric of the Windows 98 row must not show in its name. The NT line is True for the platform 2
// rows and False for platforms 0 and 1.
TEST(OSVersionBlock, LinesFromCraftedSystems)
{
    struct Case {
        const char* pszName;
        OSVERSIONINFOEXA version;
        int iDBCS, iDebug, iServerR2;
        std::vector<std::string> expected;
    } cases[] = {
        {"XP, no metric set", MakeVersion(2, 5, 1, 2600, "Service Pack 3"), 0, 0, 0,
         {"- OS Version :", "\t Windows XP 5.1 (Build 2600) Service Pack 3",
          "\t Is System NT based? : True", "\t (DBCS) User.Exe Version : False",
          "\t Debugging User.Exe Version : False"}},
        {"2003 R2 with DBCS and a debugging user", MakeVersion(2, 5, 2, 3790, ""), 1, 1, 1,
         {"- OS Version :", "\t Windows 2003 R2 5.2 (Build 3790) ",
          "\t Is System NT based? : True", "\t (DBCS) User.Exe Version : True",
          "\t Debugging User.Exe Version : True"}},
        {"98 with odd metric values", MakeVersion(1, 4, 10, 0x040A08AE, " A "), -1, 2, 1,
         {"- OS Version :", "\t Windows 98 4.10 (Build 2222)  A ",
          "\t Is System NT based? : False", "\t (DBCS) User.Exe Version : True",
          "\t Debugging User.Exe Version : True"}},
        {"Win32s", MakeVersion(0, 3, 10, 0, ""), 0, 1, 0,
         {"- OS Version :", "\t Windows 3.10 (Build 0) ", "\t Is System NT based? : False",
          "\t (DBCS) User.Exe Version : False", "\t Debugging User.Exe Version : True"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Replaces the whole state, so problems noted in the previous row are not reported again.
        Fake = FakeSystem{true, c.version, c.iDBCS, c.iDebug, c.iServerR2, {}};
        std::vector<std::string> lines = FakeBlock();
        EXPECT_EQ(c.expected, lines) << ShowLines(lines);
        for (const std::string& problem : Fake.problems)
            ADD_FAILURE() << problem;
    }
}

TEST(OSVersionBlock, FailedVersionQuery)
{
    // Both records are zeroed before the query, so a failed query reads as no platform at all,
    // and the OS text is empty rather than whatever the buffer held.
    Fake = FakeSystem{false, MakeVersion(2, 5, 1, 2600, "Service Pack 3"), 0, 0, 0, {}};
    std::vector<std::string> lines = FakeBlock();
    EXPECT_EQ((std::vector<std::string>{"- OS Version :", "\t ", "\t Is System NT based? : False",
                                        "\t (DBCS) User.Exe Version : False",
                                        "\t Debugging User.Exe Version : False"}),
              lines)
        << ShowLines(lines);
    for (const std::string& problem : Fake.problems)
        ADD_FAILURE() << problem;

    // Called directly, the query must return false and leave the buffer alone; the empty OS line
    // above is what the block makes of that failure.
    char szText[32] = "untouched";
    // The earlier problems have already been reported. The rest of Fake stays, so the version
    // query goes on failing.
    Fake.problems.clear();
    SoilStack();
    EXPECT_FALSE(GetOSVersionString(szText, 31, FakeGetVersionEx, FakeGetSystemMetrics));
    EXPECT_STREQ("untouched", szText);
    // Soiled anew because the call before has used the same stretch of stack. A record left
    // unzeroed in IsWinNT could then not pass unnoticed.
    SoilStack();
    EXPECT_FALSE(IsWinNT(FakeGetVersionEx));
    for (const std::string& problem : Fake.problems)
        ADD_FAILURE() << problem;
}

TEST(OSVersionBlock, RealSystemGivesFiveLines)
{
    std::vector<std::string> lines =
        SectionLines([] { WriteOSVersionInfo(TRUE, NULL); });
    // Fatal because the checks below index up to lines[4].
    ASSERT_EQ(5u, lines.size()) << ShowLines(lines);
    EXPECT_EQ("- OS Version :", lines[0]);
    EXPECT_EQ(0u, lines[1].rfind("\t Windows ", 0)) << lines[1];
    EXPECT_EQ("\t Is System NT based? : True", lines[2]);
    // Wine reports both metrics as 0.
    EXPECT_EQ("\t (DBCS) User.Exe Version : False", lines[3]);
    EXPECT_EQ("\t Debugging User.Exe Version : False", lines[4]);
}

// Wine tells a program the Windows version set for its file name under AppDefaults, so each
// version runs its own copy of Corvale.exe without touching the prefix's own setting.
class AppDefaultsVersion {
public:
    // Creates the key, or opens it if it is there already, and writes the version. Either step may
    // fail, so Ok() has to be checked before the program is started.
    AppDefaultsVersion(const std::string& exeName, const std::string& version)
        : m_key("Software\\Wine\\AppDefaults\\" + exeName)
    {
        HKEY hKey = NULL;
        m_bOk = RegCreateKeyExA(HKEY_CURRENT_USER, m_key.c_str(), 0, NULL, 0, KEY_SET_VALUE,
                                NULL, &hKey, NULL) == ERROR_SUCCESS;
        if (m_bOk) {
            // The size given for a REG_SZ value includes the terminator, hence the added 1.
            m_bOk = RegSetValueExA(hKey, "Version", 0, REG_SZ, (const BYTE*)version.c_str(),
                                   (DWORD)version.size() + 1) == ERROR_SUCCESS;
            RegCloseKey(hKey);
        }
    }
    ~AppDefaultsVersion()
    {
        // Removes the whole key for this program name, also when writing the value failed after
        // the key was made. If there is no key, the call just returns an error, which is ignored.
        RegDeleteKeyA(HKEY_CURRENT_USER, m_key.c_str());
    }
    // A copy's destructor would delete the key while the first object still relies on it.
    AppDefaultsVersion(const AppDefaultsVersion&) = delete;
    AppDefaultsVersion& operator=(const AppDefaultsVersion&) = delete;
    bool Ok() const { return m_bOk; }

private:
    // Kept for the destructor, which needs the same path to delete the key.
    std::string m_key;
    bool m_bOk;
};

TEST(OSVersionEndToEnd, WindowsVersionsOfWine)
{
    struct Case {
        const char* pszVersion;
        const char* pszOSLine;
        bool bNT;
    } cases[] = {
        {"win95", "\t Windows 95 4.0 (Build 950) ", false},
        {"win98", "\t Windows 98 4.10 (Build 2222)  A ", false},
        {"winme", "\t Windows ME 4.90 (Build 3000)  ", false},
        {"nt40", "\t Windows NT 4.0 (Build 1381) Service Pack 6a", true},
        {"win2k", "\t Windows 2000 5.0 (Build 2195) Service Pack 4", true},
        {"winxp", "\t Windows XP 5.1 (Build 2600) Service Pack 3", true},
        {"win2003", "\t Windows 2003 5.2 (Build 3790) Service Pack 2", true},
        {"vista", "\t Windows Vista 6.0 (Build 6002) Service Pack 2", true},
        {"win7", "\t Windows 6.1 (Build 7601) Service Pack 1", true},
        // 10.0 only because the manifest names Windows 10 as supported; without it, 6.2.
        {"win10", "\t Windows 10.0 (Build 18362) ", true},
    };
    std::string dir = MakeTempDir("general-os-versions");
    // Holds the settings until the test ends, so none is removed while its program may still be
    // starting. The unique_ptr is needed because the objects cannot be copied or moved into a
    // vector.
    std::vector<std::unique_ptr<AppDefaultsVersion>> settings;
    std::vector<HANDLE> processes;
    // All versions run at once: each copy has its own name and its own report file.
    for (const Case& c : cases) {
        // Named for this CTest test too: the setting is the program name's, and the shipped
        // program's run of this test may go on at the same time.
        std::string exeName = std::string("corvale-os-") + c.pszVersion + "-" + CTestName() + ".exe";
        // The last argument, FALSE, lets the copy replace a file left under the same name.
        ASSERT_TRUE(CopyFileA(CorvalePath().c_str(), (dir + "\\" + exeName).c_str(), FALSE));
        // The setting has to be in place before the process starts, since the program asks for its
        // version while running.
        settings.emplace_back(new AppDefaultsVersion(exeName, c.pszVersion));
        ASSERT_TRUE(settings.back()->Ok()) << c.pszVersion;
        processes.push_back(StartProcess("\"" + dir + "\\" + exeName + "\" " + c.pszVersion +
                                             ".txt",
                                         NULL, dir.c_str()));
    }
    // Processes were added in the order of the cases, so one index serves both.
    for (size_t i = 0; i < processes.size(); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.pszVersion);
        // The limit applies to each wait, but the programs run side by side, so later ones have
        // usually finished by the time they are waited for.
        ProcessResult result = FinishProcess(processes[i], 60000);
        ASSERT_TRUE(result.bFinished);
        EXPECT_EQ(0u, result.dwExitCode);
        std::string report;
        ASSERT_TRUE(ReadFileBytes(dir + "\\" + c.pszVersion + ".txt", &report));
        std::vector<std::string> general = ReportCategoryLines(report, "General");
        // Protects the slice below, which takes the first seven lines.
        ASSERT_GE(general.size(), 7u);
        // The block opens the General category, with a blank line before and after it. Comparing
        // those lines as one list also checks that nothing comes ahead of it.
        std::vector<std::string> expected = {
            "", "- OS Version :", c.pszOSLine,
            std::string("\t Is System NT based? : ") + (c.bNT ? "True" : "False"),
            "\t (DBCS) User.Exe Version : False", "\t Debugging User.Exe Version : False", ""};
        EXPECT_EQ(expected, std::vector<std::string>(general.begin(), general.begin() + 7))
            << ShowLines(general);
    }
}
