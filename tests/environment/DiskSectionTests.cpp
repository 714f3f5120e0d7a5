// The disk section fed through fake volume calls: drive types no test machine has (unknown,
// RAM disk, values Windows does not define), any serial number and flags, volumes whose facts
// or sizes cannot be read.
#include "Disk.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string.h>

typedef std::vector<std::string> Lines;

static const ULONGLONG GB = 1ULL << 30;

struct FakeVolume {
    UINT uType = DRIVE_FIXED;
    bool bVolumeOk = true;
    std::string label = "SYSTEM";
    std::string fileSystem = "NTFS";
    bool bFillLabel = false;  // fill the whole label buffer, no terminator
    DWORD dwSerial = 0x1234ABCD;
    DWORD dwMaxComponent = 255;
    DWORD dwFlags = FILE_CASE_PRESERVED_NAMES;
    bool bSizesOk = true;
    ULONGLONG ullFreeToCaller = 3 * GB, ullTotal = 10 * GB, ullTotalFree = 3 * GB;
};

struct FakeDisks {
    DWORD dwLetters = ALL_DRIVE_LETTERS;  // what GetLogicalDrives answers
    std::map<char, FakeVolume> volumes;  // every other letter has no root directory
    std::vector<std::string> roots;      // every root text handed to any call, in order
    std::string volumeAsked;             // letters whose volume was asked for
};
static FakeDisks Fake;

static const FakeVolume* Find(LPCSTR pszRoot)
{
    Fake.roots.push_back(pszRoot);
    auto it = Fake.volumes.find(pszRoot[0]);
    return it == Fake.volumes.end() ? nullptr : &it->second;
}

static UINT WINAPI FakeGetDriveType(LPCSTR pszRoot)
{
    const FakeVolume* pVolume = Find(pszRoot);
    return pVolume == nullptr ? DRIVE_NO_ROOT_DIR : pVolume->uType;
}

static BOOL WINAPI FakeGetVolumeInformation(LPCSTR pszRoot, LPSTR pszLabel, DWORD dwLabelSize,
                                            LPDWORD pdwSerial, LPDWORD pdwMaxComponent,
                                            LPDWORD pdwFlags, LPSTR pszFileSystem,
                                            DWORD dwFileSystemSize)
{
    const FakeVolume* pVolume = Find(pszRoot);
    Fake.volumeAsked += pszRoot[0];
    EXPECT_EQ(1024u, dwLabelSize);
    EXPECT_EQ(1024u, dwFileSystemSize);
    if (pVolume == nullptr || !pVolume->bVolumeOk)
        return FALSE;
    if (pVolume->bFillLabel)
        memset(pszLabel, 'L', dwLabelSize);
    else
        strncpy(pszLabel, pVolume->label.c_str(), dwLabelSize);
    strncpy(pszFileSystem, pVolume->fileSystem.c_str(), dwFileSystemSize);
    *pdwSerial = pVolume->dwSerial;
    *pdwMaxComponent = pVolume->dwMaxComponent;
    *pdwFlags = pVolume->dwFlags;
    return TRUE;
}

static BOOL WINAPI FakeGetDiskFreeSpaceEx(LPCSTR pszRoot, PULARGE_INTEGER pFreeToCaller,
                                          PULARGE_INTEGER pTotal, PULARGE_INTEGER pTotalFree)
{
    const FakeVolume* pVolume = Find(pszRoot);
    if (pVolume == nullptr || !pVolume->bSizesOk)
        return FALSE;
    pFreeToCaller->QuadPart = pVolume->ullFreeToCaller;
    pTotal->QuadPart = pVolume->ullTotal;
    pTotalFree->QuadPart = pVolume->ullTotalFree;
    return TRUE;
}

static DWORD WINAPI FakeGetLogicalDrives()
{
    return Fake.dwLetters;
}

static const DiskCalls FakeCalls = {FakeGetDriveType, FakeGetVolumeInformation,
                                    FakeGetDiskFreeSpaceEx, FakeGetLogicalDrives};

static Lines RunDiskSection()
{
    Fake.roots.clear();
    Fake.volumeAsked.clear();
    TestListBox box;
    EXPECT_TRUE(WriteDriveInfoWith(FALSE, box.hList, FakeCalls));
    return ListBoxItems(box.hList);
}

// The volume block of the default FakeVolume, after its drive line.
static const Lines DefaultVolumeLines = {
    "\t Misc Volume Info:",     "\t\t Volume Name: SYSTEM", "\t\t File System: NTFS",
    "\t\t Serial Number : 1234-ABCD ", "\t\t Max File Name Length: 255", "",
    "\t Volume Flags:",         "\t\t File Case Is Preserved.", "",
    "\t Volume Size Info:",     "\t\t Bytes Total 10.00 GB", "\t\t Bytes Used 7.00 GB",
    "\t\t Bytes Free 3.00 GB",  "\t\t Bytes Quota 3.00 GB", ""};

TEST(DiskSection, EveryDriveTypeInLetterOrder)
{
    Fake = FakeDisks();
    Fake.volumes['A'].uType = DRIVE_REMOVABLE;
    Fake.volumes['C'].uType = DRIVE_FIXED;
    Fake.volumes['D'].uType = DRIVE_CDROM;
    Fake.volumes['E'].uType = DRIVE_UNKNOWN;
    Fake.volumes['F'].uType = DRIVE_RAMDISK;
    Fake.volumes['G'].uType = 7;
    Fake.volumes['H'].uType = DRIVE_NO_ROOT_DIR;
    Fake.volumes['Q'].uType = DRIVE_REMOVABLE;
    Fake.volumes['R'].uType = DRIVE_REMOTE;
    Fake.volumes['Z'].uType = 0xFFFFFFFF;
    Lines expected = JoinLines({
        {"-Drive: A:\\ (Removable Media)", "-Drive: C:\\ (Fixed Disk)"},
        DefaultVolumeLines,
        {"-Drive: D:\\ (CD-ROM Drive)", "-Drive: E:\\ (The drive type cannot be determined)",
         "-Drive: F:\\ (RAM disk)"},
        DefaultVolumeLines,
        // A type Windows does not define: no suffix, but its volume is shown.
        {"-Drive: G:\\"},
        DefaultVolumeLines,
        {"-Drive: Q:\\ (Removable Media)", "-Drive: R:\\ (Network Drive)"},
        DefaultVolumeLines,
        {"-Drive: Z:\\"},
        DefaultVolumeLines,
    });
    EXPECT_EQ(expected, RunDiskSection());
    // Removable, CD-ROM and unknown drives are never asked for their volume (an empty drive
    // would make the system wait for media).
    EXPECT_EQ("CFGRZ", Fake.volumeAsked);
    // Every letter is tried, each with its root text.
    ASSERT_GE(Fake.roots.size(), 26u);
    for (int i = 0; i < 26; i++)
        EXPECT_NE(Fake.roots.end(), std::find(Fake.roots.begin(), Fake.roots.end(),
                                              std::string(1, (char)('A' + i)) + ":\\"));
    for (const std::string& root : Fake.roots)
        EXPECT_EQ(3u, root.size()) << root;
}

TEST(DiskSection, NoDrivesAtAll)
{
    Fake = FakeDisks();
    EXPECT_EQ(Lines{}, RunDiskSection());
    EXPECT_EQ(26u, Fake.roots.size());
}

TEST(DiskSection, OnlyLettersTheSystemListsAreAsked)
{
    // C: and R: are listed; D: would answer a type but is not listed, so it is not a drive.
    Fake = FakeDisks();
    Fake.dwLetters = (1UL << ('C' - 'A')) | (1UL << ('R' - 'A'));
    Fake.volumes['C'].uType = DRIVE_FIXED;
    Fake.volumes['D'].uType = DRIVE_CDROM;
    Fake.volumes['R'].uType = DRIVE_REMOVABLE;
    EXPECT_EQ(JoinLines({{"-Drive: C:\\ (Fixed Disk)"}, DefaultVolumeLines,
                    {"-Drive: R:\\ (Removable Media)"}}),
              RunDiskSection());
    EXPECT_EQ((Lines{"C:\\", "C:\\", "C:\\", "R:\\"}), Fake.roots);

    // No list at all (the call failed): every letter is asked.
    Fake = FakeDisks();
    Fake.dwLetters = 0;
    Fake.volumes['D'].uType = DRIVE_CDROM;
    EXPECT_EQ(Lines{"-Drive: D:\\ (CD-ROM Drive)"}, RunDiskSection());
    EXPECT_EQ(26u, Fake.roots.size());
}

TEST(DiskSection, SerialNumbers)
{
    struct Case {
        DWORD dwSerial;
        const char* pszLine;
    } cases[] = {
        {0x001A2B3C, "\t\t Serial Number : 001A-2B3C "},
        {0, "\t\t Serial Number : 0000-0000 "},
        {0xDEADBEEF, "\t\t Serial Number : DEAD-BEEF "},
        {0xABCDEF01, "\t\t Serial Number : ABCD-EF01 "},
        {0x0000000F, "\t\t Serial Number : 0000-000F "},
        {0xFFFF0000, "\t\t Serial Number : FFFF-0000 "},
    };
    for (const Case& c : cases) {
        Fake = FakeDisks();
        Fake.volumes['C'].dwSerial = c.dwSerial;
        Lines lines = RunDiskSection();
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(c.pszLine, lines[4]) << std::hex << c.dwSerial;
    }
}

TEST(DiskSection, FlagLinesInTheirOwnOrder)
{
    struct Case {
        DWORD dwFlags;
        Lines lines;
    } cases[] = {
        {0, {}},
        {FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES,
         {"\t\t File Case Is Preserved.", "\t\t Supports Case Sensitive Names."}},
        {FILE_VOLUME_IS_COMPRESSED | FILE_UNICODE_ON_DISK,
         {"\t\t Supports Unicode In Filenames.", "\t\t Volume Is Compressed."}},
        // Flags the report does not name write nothing.
        {FILE_SUPPORTS_OBJECT_IDS | FILE_NAMED_STREAMS | FILE_READ_ONLY_VOLUME, {}},
        {0xFFFFFFFF,
         {"\t\t File Case Is Preserved.", "\t\t Supports Case Sensitive Names.",
          "\t\t Supports Unicode In Filenames.", "\t\t Security Is Preserved And Enforced.",
          "\t\t Supports File-Based Compression.", "\t\t Volume Is Compressed."}},
    };
    for (const Case& c : cases) {
        Fake = FakeDisks();
        Fake.volumes['C'].dwFlags = c.dwFlags;
        Lines lines = RunDiskSection();
        auto flags = std::find(lines.begin(), lines.end(), "\t Volume Flags:");
        ASSERT_NE(lines.end(), flags);
        auto blank = std::find(flags, lines.end(), "");
        EXPECT_EQ(c.lines, Lines(flags + 1, blank)) << std::hex << "flags 0x" << c.dwFlags;
    }
}

TEST(DiskSection, FactsOrSizesThatCannotBeRead)
{
    struct Case {
        const char* pszName;
        bool bVolumeOk, bSizesOk;
        Lines expected;
    } cases[] = {
        {"volume facts fail", false, true,
         JoinLines({{"-Drive: C:\\ (Fixed Disk)", "Volume Information Error", ""},
               Lines(DefaultVolumeLines.end() - 6, DefaultVolumeLines.end())})},
        {"sizes fail", true, false,
         JoinLines({{"-Drive: C:\\ (Fixed Disk)"},
               Lines(DefaultVolumeLines.begin(), DefaultVolumeLines.end() - 6),
               {"Disk Free Space Error", ""}})},
        {"both fail", false, false,
         {"-Drive: C:\\ (Fixed Disk)", "Volume Information Error", "", "Disk Free Space Error",
          ""}},
    };
    for (const Case& c : cases) {
        Fake = FakeDisks();
        Fake.volumes['C'].bVolumeOk = c.bVolumeOk;
        Fake.volumes['C'].bSizesOk = c.bSizesOk;
        EXPECT_EQ(c.expected, RunDiskSection()) << c.pszName;
    }
}

TEST(DiskSection, QuotaAndUsedSizes)
{
    Fake = FakeDisks();
    // A per-user quota: the caller may use less than the volume has free.
    Fake.volumes['C'].ullFreeToCaller = 1 * GB;
    Fake.volumes['C'].ullTotalFree = 3 * GB;
    Fake.volumes['C'].ullTotal = 10 * GB;
    Fake.volumes['D'].ullFreeToCaller = 0;
    Fake.volumes['D'].ullTotalFree = 0;
    Fake.volumes['D'].ullTotal = 512;
    Lines lines = RunDiskSection();
    Lines sizes;
    for (const std::string& line : lines)
        if (line.compare(0, 9, "\t\t Bytes ") == 0)
            sizes.push_back(line);
    EXPECT_EQ((Lines{"\t\t Bytes Total 10.00 GB", "\t\t Bytes Used 7.00 GB",
                     "\t\t Bytes Free 3.00 GB", "\t\t Bytes Quota 1.00 GB",
                     "\t\t Bytes Total 512 B", "\t\t Bytes Used 512 B", "\t\t Bytes Free 0 B",
                     "\t\t Bytes Quota 0 B"}),
              sizes);
}

TEST(DiskSection, LongAndUnterminatedTextsAreCut)
{
    Fake = FakeDisks();
    Fake.volumes['C'].label = std::string(1023, 'x');
    Fake.volumes['C'].fileSystem = "";
    Fake.volumes['D'].bFillLabel = true;
    Fake.volumes['E'].label = "";
    Lines lines = RunDiskSection();
    Lines labels, systems;
    for (const std::string& line : lines) {
        if (line.compare(0, 16, "\t\t Volume Name: ") == 0)
            labels.push_back(line);
        if (line.compare(0, 16, "\t\t File System: ") == 0)
            systems.push_back(line);
    }
    EXPECT_EQ((Lines{("\t\t Volume Name: " + std::string(1023, 'x')).substr(0, 1023),
                     ("\t\t Volume Name: " + std::string(1023, 'L')).substr(0, 1023),
                     "\t\t Volume Name: "}),
              labels);
    EXPECT_EQ((Lines{"\t\t File System: ", "\t\t File System: NTFS", "\t\t File System: NTFS"}),
              systems);
}
