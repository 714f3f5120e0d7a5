// The OS version block of "General": the system's name and version, whether it is NT based,
// and two facts about its user-interface component. The platform queries can be handed in,
// so that versions and metrics no test machine has can be tried.
#pragma once

#include "SystemMetrics.h"

#include <windows.h>

// A function of GetVersionExA's form.
typedef BOOL(WINAPI* VersionQuery)(LPOSVERSIONINFOA pInfo);

// "Windows", the name suffix for the platform and version, then " %d.%d (Build %d) %s" with
// the major and minor version, the low 16 bits of the build number (9x systems keep the
// version in the high bits) and the service-pack text. iServerR2 is the SM_SERVERR2 metric.
// The text is cut to fit pszOut (capacity iMaxSz); false when it had to be cut.
bool MakeOSVersionText(const OSVERSIONINFOEXA* pInfo, int iServerR2, char* pszOut, int iMaxSz);

// The running system's name and version as MakeOSVersionText makes it. False, with pszOut
// left untouched, when the version cannot be read.
bool GetOSVersionString(char* pszOut, int iMaxSz);
bool GetOSVersionString(char* pszOut, int iMaxSz, VersionQuery pfnVersion,
                        SystemMetricReader pfnMetric);

// True when the running system's platform id is VER_PLATFORM_WIN32_NT. False when the
// version cannot be read.
bool IsWinNT();
bool IsWinNT(VersionQuery pfnVersion);

// The whole block from the given queries; WriteOSVersionInfo hands in GetVersionExA and
// GetSystemMetrics.
BOOL WriteOSVersionInfoWith(BYTE toFile, HWND hList, VersionQuery pfnVersion,
                            SystemMetricReader pfnMetric);
