// The disk section, with the volume calls handed in, so that a test can give what a test
// machine does not have: unknown and RAM drive types, any serial number and set of flags,
// volumes whose facts or sizes cannot be read, volumes that do not answer at all.
#pragma once

#include <windows.h>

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

BOOL WriteDriveInfoWith(BYTE toFile, HWND hList, const DiskCalls& calls);
