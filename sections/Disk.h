// The disk section, with the volume calls handed in, so that a test can give what a test
// machine does not have: unknown and RAM drive types, any serial number and set of flags,
// volumes whose facts or sizes cannot be read, volumes that do not answer at all.
#pragma once

#include <windows.h>

struct BackgroundCall;

struct DiskCalls {
    UINT(WINAPI* pfnGetDriveType)(LPCSTR pszRoot);
    BOOL(WINAPI* pfnGetVolumeInformation)(LPCSTR pszRoot, LPSTR pszLabel, DWORD dwLabelSize,
                                          LPDWORD pdwSerial, LPDWORD pdwMaxComponent,
                                          LPDWORD pdwFlags, LPSTR pszFileSystem,
                                          DWORD dwFileSystemSize);
    BOOL(WINAPI* pfnGetDiskFreeSpaceEx)(LPCSTR pszRoot, PULARGE_INTEGER pFreeToCaller,
                                        PULARGE_INTEGER pTotal, PULARGE_INTEGER pTotalFree);
    DWORD(WINAPI* pfnGetLogicalDrives)(void);
    // How long all drives together may take to answer the three drive calls: each drive is
    // asked away from the caller's thread (Vextal_BackgroundCall), and a drive that has not
    // answered by then is written as one whose facts cannot be read.
    DWORD dwAnswerWaitMs;
};

// GetLogicalDrives' bits for A: to Z:.
#define ALL_DRIVE_LETTERS 0x03FFFFFFUL

// The calls WriteDriveInfo makes.
extern const DiskCalls SystemDiskCalls;

// Every drive's calls, started ahead of the section by StartDriveCallsWith.
struct DriveCallsStarted {
    bool bStarted;            // false once a run of the section has taken them
    DWORD dwLetters;          // the letters asked (GetLogicalDrives' bits)
    bool bStillOut[26];       // the letters left to an earlier call still out
    BackgroundCall* pDrives[26];
};

// Starts the calls of every drive now, as background calls, into *pStarted, so that
// the drives answer while other work goes on; the next WriteDriveInfoWith given pStarted
// writes their answers instead of asking again. ppStillOut as for WriteDriveInfoWith.
void StartDriveCallsWith(const DiskCalls& calls, BackgroundCall** ppStillOut,
                         DriveCallsStarted* pStarted);

// ppStillOut, when given, is a table of 26 calls (A: to Z:), null at first, that outlives the
// section: a drive whose call has not answered by the end of the wait is kept there, and the
// next run writes that drive at once as one that cannot be read instead of asking it again,
// until the call has answered. Null: every drive is asked every time.
// pStarted, when it holds calls started by StartDriveCallsWith (with the same ppStillOut),
// gives the drives' answers: the lines are the same, and each drive is waited for until
// dwAnswerWaitMs after its call was started, not after this run began.
BOOL WriteDriveInfoWith(BYTE toFile, HWND hList, const DiskCalls& calls,
                        BackgroundCall** ppStillOut = NULL, DriveCallsStarted* pStarted = NULL);
