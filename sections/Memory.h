// The memory block of "General": total, used and free physical memory.
#pragma once

#include <windows.h>

// The block from given byte counts; used is total minus available, in unsigned 64-bit
// arithmetic.
void WriteMemoryLines(BYTE toFile, HWND hList, ULONGLONG ullTotalPhys, ULONGLONG ullAvailPhys);
