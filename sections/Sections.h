// The report sections. Each gathers its facts from the system when it runs and writes its
// lines through WriteInfoLine with the (toFile, hList) pair it was given.
#pragma once

#include <windows.h>

BOOL WriteOSVersionInfo(BYTE toFile, HWND hList);
BOOL WriteProcessorInfo(BYTE toFile, HWND hList);
BOOL WriteNetworkInfo(BYTE toFile, HWND hList);
BOOL WriteMemoryInfo(BYTE toFile, HWND hList);
BOOL WriteBIOSInfo(BYTE toFile, HWND hList);
BOOL WriteSocketInfo(BYTE toFile, HWND hList);
BOOL WriteBootTypeInfo(BYTE toFile, HWND hList);
BOOL WriteCommandInfo(BYTE toFile, HWND hList);
BOOL WriteDriveInfo(BYTE toFile, HWND hList);
// Starts every drive's calls now; the next WriteDriveInfo writes their answers. Report mode
// calls it as it begins, so that the drives answer while the categories before Disk are
// gathered. Runs of the disk section, and this, take turns: they share the drives' calls.
void StartDriveCalls();
BOOL WriteDisplayInfo(BYTE toFile, HWND hList);
BOOL WriteMouseInfo(BYTE toFile, HWND hList);
