// The disk section fed through fake volume calls: drive types no test machine has (unknown,
// RAM disk, values Windows does not define), any serial number and flags, volumes whose facts
// or sizes cannot be read, and volumes that do not answer in time. The section asks the
// drives as background calls, so the fakes are called from other threads.
#include "Disk.h"
#include "SectionLines.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string.h>

typedef std::vector<std::string> Lines;

static const ULONGLONG GB = 1ULL << 30;

// Where a fake drive stops answering: never, or at one of its three calls.
enum HangAt { HANG_NEVER, HANG_AT_TYPE, HANG_AT_FACTS, HANG_AT_SIZES };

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
    HangAt hangAt = HANG_NEVER;  // that call waits for FakeDisks::hRelease
    DWORD dwDelayMs = 0;         // every call of this drive takes this long
};

struct FakeDisks {
    DWORD dwLetters = ALL_DRIVE_LETTERS;  // what GetLogicalDrives answers
    std::map<char, FakeVolume> volumes;  // every other letter has no root directory
    std::vector<std::string> roots;      // every root text handed to any call
    std::string volumeAsked;             // letters whose volume was asked for
    std::vector<DWORD> textSizes;        // the label and file system sizes handed in
};
static FakeDisks Fake;

// The calls come from the section's threads: what they record is guarded.
static CRITICAL_SECTION FakeLock;
static const bool FakeLockReady = (InitializeCriticalSection(&FakeLock), true);

// A fake that hangs waits on this event and then answers late, into the buffers it was given.
// Before waiting it marks those buffers; a late answer that finds its mark gone, or a count of
// late answers that never comes, means the memory was not its own any more.
struct LateAnswers {
    HANDLE hRelease = CreateEventA(NULL, TRUE, FALSE, NULL);
    LONG volatile lWaiting = 0;
    LONG volatile lAnswered = 0;
    LONG volatile lMarksLost = 0;
};
static LateAnswers Late;

static const char MARK[] = "still mine";

static void HangUntilReleased(char* pszMarked, size_t cbMarked)
{
    size_t cbMark = std::min(cbMarked, sizeof(MARK));
    memcpy(pszMarked, MARK, cbMark);
    InterlockedIncrement(&Late.lWaiting);
    WaitForSingleObject(Late.hRelease, INFINITE);
    if (memcmp(pszMarked, MARK, cbMark) != 0)
        InterlockedIncrement(&Late.lMarksLost);
    memset(pszMarked, 'L', cbMarked);  // the late answer, written whole
}

static void LateAnswerDone()
{
    InterlockedIncrement(&Late.lAnswered);
}

static const FakeVolume* Find(LPCSTR pszRoot)
{
    EnterCriticalSection(&FakeLock);
    Fake.roots.push_back(pszRoot);
    auto it = Fake.volumes.find(pszRoot[0]);
    const FakeVolume* pVolume = it == Fake.volumes.end() ? nullptr : &it->second;
    LeaveCriticalSection(&FakeLock);
    if (pVolume != nullptr && pVolume->dwDelayMs != 0)
        Sleep(pVolume->dwDelayMs);
    return pVolume;
}

static UINT WINAPI FakeGetDriveType(LPCSTR pszRoot)
{
    const FakeVolume* pVolume = Find(pszRoot);
    if (pVolume != nullptr && pVolume->hangAt == HANG_AT_TYPE) {
        // The root text is the call's only memory here, and it is not the call's to write.
        std::string root = pszRoot;
        InterlockedIncrement(&Late.lWaiting);
        WaitForSingleObject(Late.hRelease, INFINITE);
        if (root != pszRoot)
            InterlockedIncrement(&Late.lMarksLost);
        LateAnswerDone();
    }
    return pVolume == nullptr ? DRIVE_NO_ROOT_DIR : pVolume->uType;
}

static BOOL WINAPI FakeGetVolumeInformation(LPCSTR pszRoot, LPSTR pszLabel, DWORD dwLabelSize,
                                            LPDWORD pdwSerial, LPDWORD pdwMaxComponent,
                                            LPDWORD pdwFlags, LPSTR pszFileSystem,
                                            DWORD dwFileSystemSize)
{
    const FakeVolume* pVolume = Find(pszRoot);
    EnterCriticalSection(&FakeLock);
    Fake.volumeAsked += pszRoot[0];
    Fake.textSizes.push_back(dwLabelSize);
    Fake.textSizes.push_back(dwFileSystemSize);
    LeaveCriticalSection(&FakeLock);
    if (pVolume != nullptr && pVolume->hangAt == HANG_AT_FACTS) {
        HangUntilReleased(pszLabel, dwLabelSize);
        memset(pszFileSystem, 'F', dwFileSystemSize);
        *pdwSerial = *pdwMaxComponent = *pdwFlags = 0xFFFFFFFF;
        LateAnswerDone();
        return TRUE;
    }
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
    if (pVolume != nullptr && pVolume->hangAt == HANG_AT_SIZES) {
        HangUntilReleased((char*)pTotal, sizeof(*pTotal));
        pFreeToCaller->QuadPart = pTotalFree->QuadPart = ~0ULL;
        LateAnswerDone();
        return TRUE;
    }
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

// Fakes that answer at once get all the time they could want.
static const DiskCalls FakeCalls = {FakeGetDriveType, FakeGetVolumeInformation,
                                    FakeGetDiskFreeSpaceEx, FakeGetLogicalDrives, 30000};

static Lines RunDiskSection(const DiskCalls& calls = FakeCalls)
{
    Fake.roots.clear();
    Fake.volumeAsked.clear();
    Fake.textSizes.clear();
    Lines lines = SectionLines([&calls] { EXPECT_TRUE(WriteDriveInfoWith(TRUE, NULL, calls)); });
    // Both texts are asked for with their whole buffers.
    for (DWORD dwSize : Fake.textSizes)
        EXPECT_EQ(1024u, dwSize);
    return lines;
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
    std::sort(Fake.volumeAsked.begin(), Fake.volumeAsked.end());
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
    std::sort(Fake.roots.begin(), Fake.roots.end());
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

TEST(DiskSection, DrivesThatDoNotAnswerInTimeShareOneWait)
{
    // Six drives that never answer in time, at each of their three calls, beside drives that
    // answer at once or slowly but in time. Waiting for each in turn would take six times the
    // wait; one wait for all takes it once. The wait is stretched on a slow route or a busy
    // machine (TimeScale), so that G's slow calls still come within it.
    const DWORD dwWaitMs = 1500 * TimeScale();
    Fake = FakeDisks();
    Fake.volumes['C'];
    Fake.volumes['D'].hangAt = HANG_AT_TYPE;
    Fake.volumes['E'].hangAt = HANG_AT_FACTS;
    Fake.volumes['F'].hangAt = HANG_AT_SIZES;
    Fake.volumes['F'].uType = DRIVE_REMOTE;
    Fake.volumes['G'].uType = DRIVE_RAMDISK;
    Fake.volumes['G'].dwDelayMs = 300;  // three calls: 900 ms in all
    Fake.volumes['H'].hangAt = HANG_AT_TYPE;
    Fake.volumes['H'].uType = DRIVE_CDROM;
    Fake.volumes['P'].hangAt = HANG_AT_FACTS;
    Fake.volumes['P'].uType = DRIVE_REMOTE;
    Fake.volumes['Q'].uType = DRIVE_REMOVABLE;
    Fake.volumes['Z'].hangAt = HANG_AT_TYPE;
    Late.lWaiting = Late.lAnswered = Late.lMarksLost = 0;
    ResetEvent(Late.hRelease);
    const LONG lHanging = 6;

    DiskCalls calls = FakeCalls;
    calls.dwAnswerWaitMs = dwWaitMs;
    DWORD dwStart = GetTickCount();
    Lines lines = RunDiskSection(calls);
    DWORD dwTook = GetTickCount() - dwStart;

    const Lines unreadable = {"Volume Information Error", "", "Disk Free Space Error", ""};
    Lines expected = JoinLines({
        {"-Drive: C:\\ (Fixed Disk)"}, DefaultVolumeLines,
        // A type that did not come is no type the report knows: no suffix, volume unreadable.
        {"-Drive: D:\\"}, unreadable,
        {"-Drive: E:\\ (Fixed Disk)"}, unreadable,
        // The facts came in time; the sizes did not.
        {"-Drive: F:\\ (Network Drive)"},
        Lines(DefaultVolumeLines.begin(), DefaultVolumeLines.end() - 6),
        {"Disk Free Space Error", ""},
        {"-Drive: G:\\ (RAM disk)"}, DefaultVolumeLines,
        {"-Drive: H:\\"}, unreadable,
        {"-Drive: P:\\ (Network Drive)"}, unreadable,
        {"-Drive: Q:\\ (Removable Media)"},
        {"-Drive: Z:\\"}, unreadable,
    });
    EXPECT_EQ(expected, lines);
    EXPECT_EQ(lHanging, Late.lWaiting);
    EXPECT_GE(dwTook + 50, dwWaitMs) << "gave up before the wait was over";
    EXPECT_LT(dwTook, dwWaitMs + 2000 * TimeScale()) << "the drives were not waited for together";

    // The section is done and has let go of its drives. Memory of the records' size is
    // handed out and filled, so that a record freed too early would be given to someone
    // else; then the late answers come and write into their buffers.
    std::vector<std::vector<char>> others;
    for (int i = 0; i < 64; i++)
        others.emplace_back(1900 + 8 * i, 'o');
    std::vector<void*> heapBlocks;
    for (int i = 0; i < 64; i++) {
        SIZE_T cb = 2000 + 8 * i;
        void* p = HeapAlloc(GetProcessHeap(), 0, cb);
        memset(p, 'h', cb);
        heapBlocks.push_back(p);
    }
    SetEvent(Late.hRelease);
    for (int i = 0; i < 500 && Late.lAnswered < lHanging; i++)
        Sleep(10);
    EXPECT_EQ(lHanging, Late.lAnswered) << "the late answers never came";
    EXPECT_EQ(0, Late.lMarksLost) << "a late answer found its buffer changed by someone else";
    Sleep(200);  // the threads end and free their records
    for (void* p : heapBlocks) {
        SIZE_T cb = HeapSize(GetProcessHeap(), 0, p);
        EXPECT_EQ(std::string::npos,
                  std::string((const char*)p, std::min<SIZE_T>(cb, 2000)).find_first_not_of('h'))
            << "a late answer wrote into memory handed out after the section";
        HeapFree(GetProcessHeap(), 0, p);
    }
    for (const std::vector<char>& other : others)
        EXPECT_EQ(other.end(), std::find_if(other.begin(), other.end(),
                                            [](char c) { return c != 'o'; }));
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, NULL));
}

TEST(DiskSection, DrivesAskedEarlyGiveTheSameLinesAndWaitFromTheirStart)
{
    // Report mode asks the drives as it begins and writes them in Disk's turn. The lines must
    // be those of drives asked in that turn, each drive asked once, and a drive that does not
    // answer must cost its time from its call's start: the work done meanwhile counts. G's
    // slow calls wait in line behind E's hanging one until the section comes to wait, so what
    // is left of the wait must hold them with room to spare, stretched on a slow route or a
    // busy machine (TimeScale).
    const DWORD dwWaitMs = 2000 * TimeScale(), dwMeanwhileMs = 600 * TimeScale();
    Fake = FakeDisks();
    Fake.volumes['C'];
    Fake.volumes['D'].uType = DRIVE_CDROM;
    Fake.volumes['E'].hangAt = HANG_AT_FACTS;
    Fake.volumes['G'].uType = DRIVE_REMOTE;
    Fake.volumes['G'].dwDelayMs = 100;
    Fake.volumes['M'].hangAt = HANG_AT_TYPE;
    Late.lWaiting = Late.lAnswered = Late.lMarksLost = 0;
    ResetEvent(Late.hRelease);
    DiskCalls calls = FakeCalls;
    calls.dwAnswerWaitMs = dwWaitMs;

    Lines asked = RunDiskSection(calls);
    std::vector<std::string> rootsAsked = Fake.roots;
    std::sort(rootsAsked.begin(), rootsAsked.end());

    Fake.roots.clear();
    DriveCallsStarted started = {};
    DWORD dwAsked = GetTickCount();
    StartDriveCallsWith(calls, NULL, &started);
    Sleep(dwMeanwhileMs);  // the categories before Disk
    DWORD dwStart = GetTickCount();
    // A busy machine may have slept longer: what is left of the drives' time is what counts.
    DWORD dwLeft = dwWaitMs - std::min(dwWaitMs, dwStart - dwAsked);
    Lines early = SectionLines(
        [&] { EXPECT_TRUE(WriteDriveInfoWith(TRUE, NULL, calls, NULL, &started)); });
    DWORD dwTook = GetTickCount() - dwStart;

    const Lines unreadable = {"Volume Information Error", "", "Disk Free Space Error", ""};
    Lines expected = JoinLines({
        {"-Drive: C:\\ (Fixed Disk)"}, DefaultVolumeLines,
        {"-Drive: D:\\ (CD-ROM Drive)"},
        {"-Drive: E:\\ (Fixed Disk)"}, unreadable,
        {"-Drive: G:\\ (Network Drive)"}, DefaultVolumeLines,
        {"-Drive: M:\\"}, unreadable,
    });
    EXPECT_EQ(expected, asked) << "asked in the section's turn";
    EXPECT_EQ(expected, early) << "asked early";
    std::sort(Fake.roots.begin(), Fake.roots.end());
    EXPECT_EQ(rootsAsked, Fake.roots) << "a drive asked early was asked again";
    EXPECT_FALSE(started.bStarted) << "the early calls are taken once";
    EXPECT_GE(dwTook + 50, dwLeft) << "gave up before the drives' time was up";
    EXPECT_LT(dwTook, dwWaitMs) << "waited the whole time again from the section's start";

    SetEvent(Late.hRelease);
    for (int i = 0; i < 500 && Late.lAnswered < 4; i++)
        Sleep(10);
    EXPECT_EQ(4, Late.lAnswered) << "the late answers never came";
    EXPECT_EQ(0, Late.lMarksLost);
    Sleep(200);  // the released threads make their last calls and end
}
