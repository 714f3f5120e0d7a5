// The disk section, with the volume calls handed in, so that a test can give what a test
// machine does not have: unknown and RAM drive types, any serial number and set of flags,
// volumes whose facts or sizes cannot be read.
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
};

// GetLogicalDrives' bits for A: to Z:.
#define ALL_DRIVE_LETTERS 0x03FFFFFFUL

// The calls WriteDriveInfo makes.
extern const DiskCalls SystemDiskCalls;

BOOL WriteDriveInfoWith(BYTE toFile, HWND hList, const DiskCalls& calls);
