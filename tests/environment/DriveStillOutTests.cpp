// A drive whose call has not answered is not asked again while that call is still out: later
// runs of the disk section write it at once as unreadable, with no new call, and once the call
// has answered the next run asks the drive afresh. The volume's facts wait on an event here, as
// a share on a server that went away keeps its caller waiting.
#include "Disk.h"
#include "TestSupport.h"
#include "Vextal_BackgroundCall.h"
#include "Vextal_Format.h"

#include <gtest/gtest.h>

namespace {

typedef std::vector<std::string> Lines;

// One network drive, M:, whose type comes at once and whose volume facts wait for hRelease.
struct StillOutDrive {
    HANDLE hRelease;
    LONG volatile lFactCalls;
} Drive;

UINT WINAPI DriveType(LPCSTR)
{
    return DRIVE_REMOTE;
}

BOOL WINAPI VolumeFacts(LPCSTR, LPSTR pszLabel, DWORD dwLabelSize, LPDWORD pdwSerial,
                        LPDWORD pdwMaxComponent, LPDWORD pdwFlags, LPSTR pszFileSystem,
                        DWORD dwFileSystemSize)
{
    InterlockedIncrement(&Drive.lFactCalls);
    WaitForSingleObject(Drive.hRelease, INFINITE);
    CopyText(pszLabel, (int)dwLabelSize, "Team Share");
    CopyText(pszFileSystem, (int)dwFileSystemSize, "NTFS");
    *pdwSerial = 0xDEADBEEF;
    *pdwMaxComponent = 255;
    *pdwFlags = 0;
    return TRUE;
}

BOOL WINAPI VolumeSizes(LPCSTR, PULARGE_INTEGER pFreeToCaller, PULARGE_INTEGER pTotal,
                        PULARGE_INTEGER pTotalFree)
{
    pFreeToCaller->QuadPart = pTotalFree->QuadPart = 1024;
    pTotal->QuadPart = 2048;
    return TRUE;
}

DWORD WINAPI OnlyM()
{
    return 1UL << ('M' - 'A');
}

const DWORD WAIT_MS = 300;
const DiskCalls StillOutCalls = {DriveType, VolumeFacts, VolumeSizes, OnlyM, WAIT_MS};

Lines RunSection(BackgroundCall** ppStillOut, DWORD* pdwTook)
{
    TestListBox box;
    DWORD dwStart = GetTickCount();
    EXPECT_TRUE(WriteDriveInfoWith(FALSE, box.hList, StillOutCalls, ppStillOut));
    *pdwTook = GetTickCount() - dwStart;
    return ListBoxItems(box.hList);
}

}  // namespace

TEST(DrivesStillOut, WrittenAtOnceUntilTheCallAnswersThenAskedAgain)
{
    Drive.hRelease = CreateEventA(NULL, TRUE, FALSE, NULL);
    Drive.lFactCalls = 0;
    BackgroundCall* stillOut[26] = {};
    BackgroundCall*& m = stillOut['M' - 'A'];
    // Its type came, its volume did not: the lines the report has for such a drive.
    const Lines unreadable = {"-Drive: M:\\ (Network Drive)", "Volume Information Error", "",
                              "Disk Free Space Error", ""};
    DWORD dwTook = 0;

    EXPECT_EQ(unreadable, RunSection(stillOut, &dwTook)) << "the first run";
    EXPECT_GE(dwTook, WAIT_MS - 20) << "the first run waited for the drive";
    EXPECT_EQ(1, Drive.lFactCalls);
    ASSERT_NE(nullptr, m) << "the call still out is not kept";

    struct Case {
        const char* pszName;
    } cases[] = {{"second run"}, {"third run"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(unreadable, RunSection(stillOut, &dwTook));
        EXPECT_LT(dwTook, WAIT_MS / 2) << "waited for the drive still out";
        EXPECT_EQ(1, Drive.lFactCalls) << "asked the drive again while its call was out";
    }

    SetEvent(Drive.hRelease);
    for (int i = 0; i < 500 && !BackgroundCallAnswered(m); i++)
        Sleep(10);
    ASSERT_TRUE(BackgroundCallAnswered(m)) << "the released call did not answer";
    Lines lines = RunSection(stillOut, &dwTook);
    EXPECT_EQ(2, Drive.lFactCalls) << "not asked again once the call had answered";
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("-Drive: M:\\ (Network Drive)", lines[0]);
    EXPECT_EQ("\t Misc Volume Info:", lines[1]);
    EXPECT_EQ("\t\t Volume Name: Team Share", lines[2]);
    EXPECT_EQ(nullptr, m) << "an answered call is kept";
    CloseHandle(Drive.hRelease);
}
