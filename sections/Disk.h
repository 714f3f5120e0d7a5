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
    // asked on a thread of its own, and a drive that has not answered by then is written as
    // one whose facts cannot be read.
    DWORD dwAnswerWaitMs;
};

// GetLogicalDrives' bits for A: to Z:.
#define ALL_DRIVE_LETTERS 0x03FFFFFFUL

// The calls WriteDriveInfo makes.
extern const DiskCalls SystemDiskCalls;

// ppStillOut, when given, is a table of 26 calls (A: to Z:), null at first, that outlives the
// section: a drive whose call has not answered by the end of the wait is kept there, and the
// next run writes that drive at once as one that cannot be read instead of asking it again,
// until the call has answered. Null: every drive is asked every time.
BOOL WriteDriveInfoWith(BYTE toFile, HWND hList, const DiskCalls& calls,
                        BackgroundCall** ppStillOut = NULL);
