// The real Corvale.exe in report mode: the "Environment", "Socket", "Disk" and
// "Miscellaneous" blocks of its file, to the byte, against what this test asks the same
// system itself. The environment is shaped with explicit environment blocks; the drives of
// the drive prefix (tests/drives) by that prefix's own drive list.
#include "Disk.h"
#include "TestSupport.h"
#include "Vextal_ByteSize.h"

#include <winsock2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdlib.h>
#include <stdio.h>

typedef std::vector<std::string> Lines;

// Runs Corvale.exe with a report file in dir (also its current directory) and the given
// environment block (null: ours), and reads the file.
static std::string RunReport(const std::string& dir, const std::string* pEnv = nullptr)
{
    DeleteFileA((dir + "\\report.txt").c_str());
    std::string content;
    ProcessResult result =
        RunReport("report.txt", dir, &content, pEnv != nullptr ? pEnv->c_str() : nullptr);
    EXPECT_TRUE(result.bFinished);
    // What the failed run left in its folder tells where it stopped: nothing, a new file
    // not yet put in place, or the report itself.
    std::string left;
    for (const std::string& name : FolderEntries(dir))
        left += " " + name;
    EXPECT_EQ(0u, result.dwExitCode) << "left in " << dir << ":" << left;
    EXPECT_FALSE(content.empty()) << dir << "\\report.txt";
    return content;
}

static std::string Format(const char* pszFormat, ...) __attribute__((format(gnu_printf, 1, 2)));
static std::string Format(const char* pszFormat, ...)
{
    char szBuf[4096];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(szBuf, sizeof(szBuf), pszFormat, args);
    va_end(args);
    return szBuf;
}

// A line as it comes out of a 1024-character line buffer.
static std::string Cut(const std::string& line)
{
    return line.substr(0, 1023);
}

// ---- Environment -------------------------------------------------------------------------

static std::string WindowsCall(UINT(WINAPI* pfnCall)(LPSTR, UINT))
{
    char szBuf[MAX_PATH] = "";
    pfnCall(szBuf, sizeof(szBuf));
    return szBuf;
}

TEST(EnvironmentBlock, ExplicitEnvironments)
{
    std::string digits;
    for (int i = 0; digits.size() < 5000; i++)
        digits += std::to_string(i) + ";";
    const std::string long5000 = "C:\\" + digits.substr(0, 4997);
    const std::string absent = "\x01";  // marks a variable left out of the block
    struct Case {
        const char* pszName;
        std::string comSpecName, comSpec;
        std::string pathName, path;
        bool bInterpreterLine, bPathLine;
    } cases[] = {
        {"ordinary", "COMSPEC", "C:\\windows\\system32\\cmd.exe", "PATH",
         "C:\\windows\\system32;C:\\windows", true, true},
        {"3 characters", "COMSPEC", "C:\\", "PATH", "D:\\", false, false},
        {"4 characters", "COMSPEC", "C:\\a", "PATH", "D:\\b", true, true},
        {"missing", "COMSPEC", absent, "PATH", absent, false, false},
        {"5000 characters, cut to fit", "COMSPEC", long5000, "PATH", "D" + long5000.substr(1),
         true, true},
        {"percent signs", "COMSPEC", "C:\\100%\\cmd %s%d%n.exe", "PATH", "%PATH%;C:\\x%%y", true,
         true},
        {"names in other cases", "ComSpec", "C:\\Tools\\shell.exe", "Path", "C:\\Mixed;C:\\Case",
         true, true},
    };
    DWORD dwVersion = GetVersion();
    std::string windows = WindowsCall(GetWindowsDirectoryA);
    std::string system = WindowsCall(GetSystemDirectoryA);

    int iCase = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string dir = MakeTempDir("environment-block-" + std::to_string(iCase++));
        std::string temp = dir + "\\tmp";
        CreateDirectoryA(temp.c_str(), NULL);
        Lines vars = CurrentEnvironment({"COMSPEC", "PATH", "TMP", "TEMP"});
        vars.push_back("TMP=" + temp);
        vars.push_back("TEMP=" + temp);
        if (c.comSpec != absent)
            vars.push_back(c.comSpecName + "=" + c.comSpec);
        if (c.path != absent)
            vars.push_back(c.pathName + "=" + c.path);
        std::string block = MakeEnvironmentBlock(vars);

        Lines expected = {"", "- Boot Type : ", "\t Normal", "", "- Command :"};
        if (c.bInterpreterLine)
            expected.push_back(Cut("\t Interpreter: " + c.comSpec + " "));
        if (dwVersion != 0)
            expected.push_back(Format("\t Version: %u.%u ", (unsigned)(dwVersion >> 24),
                                      (unsigned)((dwVersion >> 16) & 0xFF)));
        Lines directories = {"", "- Directory :", "\t Windows: " + windows + " ",
                             "\t System: " + system + " ", "\t Temporary: " + temp + "\\",
                             "\t Current: " + dir};
        expected.insert(expected.end(), directories.begin(), directories.end());
        if (c.bPathLine)
            expected.push_back(Cut("\t Path: " + c.path + " "));
        expected.push_back("");

        std::string report = RunReport(dir, &block);
        EXPECT_EQ(expected, ReportCategoryLines(report, "Environment"));
    }
}

// ---- Socket ------------------------------------------------------------------------------

static void AppendHostBlock(Lines* pLines, const char* pszLabel, const hostent* pHost)
{
    pLines->push_back("");
    pLines->push_back(Format("-%s %s Info :", pszLabel, pHost->h_name));
    pLines->push_back("\t Address List");
    for (int i = 0; pHost->h_addr_list[i] != nullptr; i++) {
        in_addr address;
        memcpy(&address, pHost->h_addr_list[i], 4);
        pLines->push_back(Format("\t\t (# %d) %s", i, inet_ntoa(address)));
    }
}

TEST(SocketBlock, LayerLocalhostAndMachine)
{
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
    Lines expected = {"",
                      "- Windows Socket Information : ",
                      "\t Winsock Version : 1.1 ",
                      "\t Winsock HIGH Version : 2.2 ",
                      Format("\t Winsock Description : %s ", data.szDescription),
                      Format("\t Max Sockets : %u ", (unsigned)data.iMaxSockets),
                      Format("\t Max UDP Datagram Size : %u ", (unsigned)data.iMaxUdpDg)};
    const hostent* pLocal = gethostbyname("localhost");
    ASSERT_NE(nullptr, pLocal);
    AppendHostBlock(&expected, "Local Host", pLocal);
    EXPECT_EQ("\t\t (# 0) 127.0.0.1", expected.back());
    char szHost[1024] = "";
    ASSERT_EQ(0, gethostname(szHost, sizeof(szHost)));
    const hostent* pMachine = gethostbyname(szHost);
    ASSERT_NE(nullptr, pMachine);
    AppendHostBlock(&expected, "Local Machine", pMachine);
    expected.push_back("");
    WSACleanup();

    std::string report = RunReport(MakeTempDir("socket-block"));
    EXPECT_EQ(expected, ReportCategoryLines(report, "Socket"));
}

// ---- Miscellaneous -----------------------------------------------------------------------

TEST(MiscellaneousBlock, DisplayAndMouseMetrics)
{
    auto pair = [](const char* pszLabel, int iX, int iY) {
        return Format("\t %s : %d X %d ", pszLabel, GetSystemMetrics(iX), GetSystemMetrics(iY));
    };
    auto yesNo = [](int iMetric) { return GetSystemMetrics(iMetric) ? "True" : "False"; };
    Lines expected = {
        "",
        "- Display Information : ",
        pair("Full Screen Size", SM_CXSCREEN, SM_CYSCREEN),
        pair("Viewable Desktop Size", SM_CXFULLSCREEN, SM_CYFULLSCREEN),
        pair("Minimum Window Size", SM_CXMIN, SM_CYMIN),
        pair("Icon Spacing Grid", SM_CXICONSPACING, SM_CYICONSPACING),
        "",
        "- Mouse Information : ",
        std::string("\t Mouse Present : ") + yesNo(SM_MOUSEPRESENT),
        Format("\t Number Of Mouse Buttons: %d ", GetSystemMetrics(SM_CMOUSEBUTTONS)),
        std::string("\t Mouse Buttons Swapped : ") + yesNo(SM_SWAPBUTTON),
        std::string("\t Mouse Wheel Present :  ") + yesNo(SM_MOUSEWHEELPRESENT),
        "",
        "- Mouse Metrics : ",
        pair("Double Click Square", SM_CXDOUBLECLK, SM_CYDOUBLECLK),
        pair("Begin Drag Square", SM_CXDRAG, SM_CYDRAG),
        "",
    };
    // The tests' Xvfb screen.
    EXPECT_EQ("\t Full Screen Size : 1920 X 1080 ", expected[2]);

    std::string report = RunReport(MakeTempDir("miscellaneous-block"));
    EXPECT_EQ(expected, ReportCategoryLines(report, "Miscellaneous"));
}

// ---- Disk --------------------------------------------------------------------------------

static const char* DriveSuffix(UINT uType)
{
    switch (uType) {
    case DRIVE_UNKNOWN: return " (The drive type cannot be determined)";
    case DRIVE_REMOVABLE: return " (Removable Media)";
    case DRIVE_FIXED: return " (Fixed Disk)";
    case DRIVE_REMOTE: return " (Network Drive)";
    case DRIVE_CDROM: return " (CD-ROM Drive)";
    case DRIVE_RAMDISK: return " (RAM disk)";
    default: return "";
    }
}

static std::string SizeText(ULONGLONG ullBytes)
{
    char szSize[64];
    FormatByteSizeDefault((int64_t)ullBytes, szSize, sizeof(szSize));
    return szSize;
}

static std::string SerialText(DWORD dwSerial)
{
    return Format("%04X-%04X", (unsigned)(dwSerial >> 16), (unsigned)(dwSerial & 0xFFFF));
}

// What a drive whose volume does not answer in time looks like: under Wine its type waits on
// the volume too, so the drive line has no type.
static Lines HangingDriveLines(char cLetter)
{
    return {std::string("-Drive: ") + cLetter + ":\\", "Volume Information Error", "",
            "Disk Free Space Error", ""};
}

// The Disk block as this process sees the drives now, with the driver's blank lines. The
// drives named in hanging are not asked (they would keep this test waiting too).
static Lines ExpectedDiskBlock(const std::string& hanging = "")
{
    Lines lines = {""};
    for (char cLetter = 'A'; cLetter <= 'Z'; cLetter++) {
        std::string root = std::string(1, cLetter) + ":\\";
        if (hanging.find(cLetter) != std::string::npos) {
            Lines drive = HangingDriveLines(cLetter);
            lines.insert(lines.end(), drive.begin(), drive.end());
            continue;
        }
        UINT uType = GetDriveTypeA(root.c_str());
        if (uType == DRIVE_NO_ROOT_DIR)
            continue;
        lines.push_back("-Drive: " + root + DriveSuffix(uType));
        if (uType == DRIVE_UNKNOWN || uType == DRIVE_REMOVABLE || uType == DRIVE_CDROM)
            continue;
        char szLabel[1024] = "", szFileSystem[1024] = "";
        DWORD dwSerial = 0, dwMax = 0, dwFlags = 0;
        if (GetVolumeInformationA(root.c_str(), szLabel, sizeof(szLabel), &dwSerial, &dwMax,
                                  &dwFlags, szFileSystem, sizeof(szFileSystem))) {
            Lines volume = {"\t Misc Volume Info:",
                            std::string("\t\t Volume Name: ") + szLabel,
                            std::string("\t\t File System: ") + szFileSystem,
                            "\t\t Serial Number : " + SerialText(dwSerial) + " ",
                            Format("\t\t Max File Name Length: %lu", (unsigned long)dwMax),
                            "",
                            "\t Volume Flags:"};
            lines.insert(lines.end(), volume.begin(), volume.end());
            const std::pair<DWORD, const char*> flags[] = {
                {FILE_CASE_PRESERVED_NAMES, "\t\t File Case Is Preserved."},
                {FILE_CASE_SENSITIVE_SEARCH, "\t\t Supports Case Sensitive Names."},
                {FILE_UNICODE_ON_DISK, "\t\t Supports Unicode In Filenames."},
                {FILE_PERSISTENT_ACLS, "\t\t Security Is Preserved And Enforced."},
                {FILE_FILE_COMPRESSION, "\t\t Supports File-Based Compression."},
                {FILE_VOLUME_IS_COMPRESSED, "\t\t Volume Is Compressed."}};
            for (const auto& flag : flags)
                if (dwFlags & flag.first)
                    lines.push_back(flag.second);
        } else {
            lines.push_back("Volume Information Error");
        }
        lines.push_back("");
        ULARGE_INTEGER freeToCaller, total, totalFree;
        if (GetDiskFreeSpaceExA(root.c_str(), &freeToCaller, &total, &totalFree)) {
            Lines sizes = {"\t Volume Size Info:", "\t\t Bytes Total " + SizeText(total.QuadPart),
                           "\t\t Bytes Used " + SizeText(total.QuadPart - totalFree.QuadPart),
                           "\t\t Bytes Free " + SizeText(totalFree.QuadPart),
                           "\t\t Bytes Quota " + SizeText(freeToCaller.QuadPart)};
            lines.insert(lines.end(), sizes.begin(), sizes.end());
        } else {
            lines.push_back("Disk Free Space Error");
        }
        lines.push_back("");
    }
    lines.push_back("");
    return lines;
}

// Free space moves while other programs write: the block must equal what this process saw
// just before or just after the run; when the disk changed in between, the run is repeated.
// Other tests copy and remove whole Wine prefixes for seconds at a time, so it waits a little
// between tries and gives them a few seconds to settle.
static Lines ExpectDiskBlockOfRun(const std::string& dir, const std::string& hanging = "")
{
    Lines actual, before, after;
    for (int iTry = 0; iTry < 20; iTry++) {
        if (iTry > 0)
            Sleep(250);
        before = ExpectedDiskBlock(hanging);
        actual = ReportCategoryLines(RunReport(dir), "Disk");
        after = ExpectedDiskBlock(hanging);
        if (actual == before || actual == after)
            return actual;
    }
    EXPECT_EQ(before, actual);
    return actual;
}

TEST(DiskBlock, EveryDriveOfThisPrefix)
{
    Lines actual = ExpectDiskBlockOfRun(MakeTempDir("disk-block"));
    // The prefix's own C: is a fixed disk with its volume facts.
    auto it = std::find(actual.begin(), actual.end(), "-Drive: C:\\ (Fixed Disk)");
    ASSERT_NE(actual.end(), it);
    ASSERT_NE(actual.end(), it + 1);
    EXPECT_EQ("\t Misc Volume Info:", it[1]);
}

// ---- The drive prefix --------------------------------------------------------------------
// Runs only in the prefix that tests/drives/start.sh makes (CTest: drive_letter_tests),
// which names its drive list in CORVALE_DRIVE_LIST.

struct ListedDrive {
    char cLetter;
    std::string type, serial, label;
};

static bool ReadDriveList(std::vector<ListedDrive>* pDrives)
{
    char szUnixPath[1024] = "";
    if (GetEnvironmentVariableA("CORVALE_DRIVE_LIST", szUnixPath, sizeof(szUnixPath)) == 0)
        return false;
    // A Unix path: Wine's own converter finds the drive that holds it, whatever the letters.
    typedef WCHAR*(CDECL * UnixToDos)(const char*);
    UnixToDos pfnConvert = (UnixToDos)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"),
                                                            "wine_get_dos_file_name");
    EXPECT_NE(nullptr, pfnConvert);
    if (pfnConvert == nullptr)
        return false;
    WCHAR* pwszPath = pfnConvert(szUnixPath);
    EXPECT_NE(nullptr, pwszPath) << szUnixPath;
    if (pwszPath == nullptr)
        return false;
    char szPath[1024] = "";
    WideCharToMultiByte(CP_ACP, 0, pwszPath, -1, szPath, sizeof(szPath) - 1, NULL, NULL);
    HeapFree(GetProcessHeap(), 0, pwszPath);
    std::string content;
    EXPECT_TRUE(ReadFileBytes(szPath, &content)) << szPath;
    std::istringstream file(content);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string letter;
        ListedDrive drive;
        fields >> letter >> drive.type >> drive.serial;
        std::getline(fields >> std::ws, drive.label);
        drive.cLetter = (char)toupper((unsigned char)letter[0]);
        pDrives->push_back(drive);
    }
    return true;
}

TEST(DriveLetters, ListedDrivesToTheByte)
{
    std::vector<ListedDrive> drives;
    // Run only in the drive prefix; there a missing or unreadable list is a broken fixture.
    ASSERT_TRUE(ReadDriveList(&drives))
        << "CORVALE_DRIVE_LIST names no readable drive list: runs in the drive prefix of "
           "tests/drives only";
    ASSERT_FALSE(drives.empty());

    // The prefix holds what the list asks for, as Windows calls see it.
    const std::pair<const char*, UINT> types[] = {
        {"cdrom", DRIVE_CDROM}, {"floppy", DRIVE_REMOVABLE}, {"network", DRIVE_REMOTE},
        {"hd", DRIVE_FIXED}};
    for (const ListedDrive& drive : drives) {
        SCOPED_TRACE(std::string(1, drive.cLetter) + ": " + drive.type);
        std::string root = std::string(1, drive.cLetter) + ":\\";
        UINT uWanted = 0xFFFF;
        for (const auto& type : types)
            if (drive.type == type.first)
                uWanted = type.second;
        ASSERT_EQ(uWanted, GetDriveTypeA(root.c_str()));
    }

    Lines actual = ExpectDiskBlockOfRun(MakeTempDir("drive-letters"));

    for (const ListedDrive& drive : drives) {
        SCOPED_TRACE(std::string(1, drive.cLetter) + ": " + drive.type);
        std::string driveLine = std::string("-Drive: ") + drive.cLetter + ":\\";
        auto it = std::find_if(actual.begin(), actual.end(), [&](const std::string& line) {
            return line.compare(0, driveLine.size(), driveLine) == 0;
        });
        ASSERT_NE(actual.end(), it);
        ASSERT_NE(actual.end(), it + 1);
        if (drive.type == "cdrom" || drive.type == "floppy") {
            // One line, and the next drive's line (or the block's end) follows at once.
            const char* pszSuffix =
                drive.type == "cdrom" ? " (CD-ROM Drive)" : " (Removable Media)";
            EXPECT_EQ(driveLine + pszSuffix, *it);
            EXPECT_TRUE(it[1].compare(0, 8, "-Drive: ") == 0 || it + 2 == actual.end())
                << it[1];
            continue;
        }
        EXPECT_EQ(driveLine + (drive.type == "hd" ? " (Fixed Disk)" : " (Network Drive)"), *it);
        ASSERT_GE(actual.end() - it, 5);
        EXPECT_EQ("\t Misc Volume Info:", it[1]);
        EXPECT_EQ("\t\t Volume Name: " + drive.label, it[2]);
        if (drive.serial != "-") {
            EXPECT_EQ("\t\t Serial Number : " +
                          SerialText((DWORD)strtoul(drive.serial.c_str(), nullptr, 16)) + " ",
                      it[4]);
        }
    }
}

// ---- Drives that do not answer -----------------------------------------------------------
// Runs only in the prefixes with hanging volumes that tests/drives/start.sh makes from
// tests/drives/hanging-*.list; CORVALE_HANGING_DRIVES names their letters.

TEST(HangingDrives, ReportModeWaitsOnceAndWritesEveryOtherDriveToTheByte)
{
    char szHanging[32] = "";
    if (GetEnvironmentVariableA("CORVALE_HANGING_DRIVES", szHanging, sizeof(szHanging)) == 0)
        GTEST_SKIP() << "runs in the prefixes with hanging volumes of tests/drives only";
    std::string hanging = szHanging;
    std::string dir = MakeTempDir("hanging-drives");
    const DWORD dwWaitMs = SystemDiskCalls.dwAnswerWaitMs;

    // The report's own time on this machine as busy as it is now: the same report while the
    // volumes answer at once.
    DWORD dwOwn = 0;
    {
        HangingVolumesAnswer answer(hanging);
        DWORD dwStart = GetTickCount();
        RunReport(dir);
        dwOwn = GetTickCount() - dwStart;
    }
    std::vector<size_t> logStart;
    for (char cLetter : hanging)
        logStart.push_back(LogLineCount(HangingVolumeFile(cLetter, ".hanging-log")));

    DWORD dwStart = GetTickCount();
    std::string content = RunReport(dir);
    DWORD dwTook = GetTickCount() - dwStart;
    printf("report mode with hanging drives %s: %lu ms (%lu ms while they answer)\n",
           hanging.c_str(), (unsigned long)dwTook, (unsigned long)dwOwn);
    // One wait on top of the report's own time, with room for a busy machine. The volumes
    // sleep a minute on every call: waiting for them is far over.
    ASSERT_LT(dwTook, dwOwn + dwWaitMs + 3500) << hanging;
    // All drives are asked at once, not each after the one before has had its wait: the first
    // waiting call on every hanging volume began within half a wait of the others (the
    // volumes' logs share one clock).
    double dFirst = 1e300, dLast = -1e300;
    for (size_t i = 0; i < hanging.size(); i++) {
        double dAsked = -1;
        for (const std::string& line :
             CorvaleCalls(HangingVolumeFile(hanging[i], ".hanging-log"), logStart[i]))
            if (line.find(", waits") != std::string::npos) {
                dAsked = atof(line.c_str());
                break;
            }
        ASSERT_GE(dAsked, 0) << hanging[i] << ": its volume was never asked";
        dFirst = std::min(dFirst, dAsked);
        dLast = std::max(dLast, dAsked);
    }
    EXPECT_LT((dLast - dFirst) * 1000, dwWaitMs / 2) << "the drives were not asked together";
    ExpectReportFrame(content);

    Lines disk = ReportCategoryLines(content, "Disk");
    for (char cLetter : hanging) {
        Lines expected = HangingDriveLines(cLetter);
        auto it = std::search(disk.begin(), disk.end(), expected.begin(), expected.end());
        EXPECT_NE(disk.end(), it) << cLetter << ": written as a drive that cannot be read";
    }
    // Every other drive as this process sees it, to the byte; the rest of the report whole.
    Lines expected = ExpectDiskBlockOfRun(dir, hanging);
    EXPECT_GT(expected.size(), 20u);
}
