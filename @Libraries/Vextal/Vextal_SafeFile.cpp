// Vextal_SafeFile: a file written beside its target and put in its place whole.
#include "Vextal_SafeFile.h"
#include "Vextal_Format.h"
#include "Vextal_SystemModule.h"

#include <string.h>

typedef BOOL(WINAPI* ReplaceFileProc)(LPCSTR, LPCSTR, LPCSTR, DWORD, LPVOID, LPVOID);

// ReplaceFileA, or null where the system has none; looked up once.
static ReplaceFileProc pfnReplaceFile;
static bool bCallsLookedUp;

void LookUpSafeFileCalls()
{
    if (bCallsLookedUp)
        return;
    pfnReplaceFile =
        (ReplaceFileProc)(void*)GetSystemProcAddress("kernel32.dll", "ReplaceFileA");
    bCallsLookedUp = true;
}

static void ResetSafeFile(SafeFile* pFile)
{
    pFile->hFile = INVALID_HANDLE_VALUE;
    pFile->hTarget = INVALID_HANDLE_VALUE;
    pFile->szTarget[0] = '\0';
    pFile->szTemporary[0] = '\0';
}

// GetFullPathNameA turns NUL, CON, COM1 and the like into \\.\ names as well.
static bool IsDeviceName(const char* pszFullPath)
{
    return strncmp(pszFullPath, "\\\\.\\", 4) == 0;
}

// Writing in place, as a plain open does: an existing file is emptied at once.
static BOOL OpenInPlace(SafeFile* pFile, const char* pszPath)
{
    if (pFile->hTarget != INVALID_HANDLE_VALUE)
        CloseHandle(pFile->hTarget);
    ResetSafeFile(pFile);
    pFile->hFile = CreateFileA(pszPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    return pFile->hFile != INVALID_HANDLE_VALUE;
}

BOOL OpenSafeFile(SafeFile* pFile, const char* pszPath, const char* pszPrefix)
{
    ResetSafeFile(pFile);

    // The full path gives the folder for the new file; ReplaceFileA needs it too (Wine
    // refuses relative names there).
    char* pszFilePart = NULL;
    DWORD dwLen = GetFullPathNameA(pszPath, sizeof(pFile->szTarget), pFile->szTarget,
                                   &pszFilePart);
    if (dwLen == 0 || dwLen >= sizeof(pFile->szTarget) || pszFilePart == NULL ||
        IsDeviceName(pFile->szTarget))
        return OpenInPlace(pFile, pszPath);

    // An existing target is held without sharing while the new file is written, as the file
    // itself would be: a target another program holds open is refused here, before anything
    // is written.
    pFile->hTarget = CreateFileA(pszPath, GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
    if (pFile->hTarget == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return FALSE;
    } else if (GetFileType(pFile->hTarget) != FILE_TYPE_DISK) {
        // A device (Z:\dev\full under Wine) takes the bytes as they come: nothing to replace.
        pFile->hFile = pFile->hTarget;
        pFile->hTarget = INVALID_HANDLE_VALUE;
        pFile->szTarget[0] = '\0';
        return TRUE;
    }

    // The new file goes in the target's folder, so that it is on the same volume and can
    // take the target's name. It is made here with CREATE_NEW under a name of its own, so that
    // nothing of anyone else's is ever written or removed. (GetTempFileNameA would make the
    // file itself, but Wine's answers a name even when it could not make one.)
    int iFolderLen = (int)(pszFilePart - pFile->szTarget);
    DWORD dwSeed = GetTickCount() ^ GetCurrentProcessId();
    for (DWORD i = 0; i < 16; i++) {
        if (!FormatText(pFile->szTemporary, sizeof(pFile->szTemporary), "%.*s%s%04lX.tmp",
                        iFolderLen, pFile->szTarget, pszPrefix,
                        (unsigned long)((dwSeed + i) & 0xFFFF)))
            break;
        pFile->hFile = CreateFileA(pFile->szTemporary, GENERIC_WRITE, 0, NULL, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, NULL);
        if (pFile->hFile != INVALID_HANDLE_VALUE)
            return TRUE;
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    // No new file can be made beside the target (no room for another file on the volume, no
    // right to add one to the folder).
    return OpenInPlace(pFile, pszPath);
}

// Gives the temporary file the target's name.
static BOOL PutInPlace(const SafeFile* pFile, bool bTargetExists)
{
    if (bTargetExists) {
        // Where the call is missing the move below stands in, without keeping the old
        // file's attributes and security.
        LookUpSafeFileCalls();
        if (pfnReplaceFile != NULL) {
            if (pfnReplaceFile(pFile->szTarget, pFile->szTemporary, NULL,
                               REPLACEFILE_WRITE_THROUGH | REPLACEFILE_IGNORE_MERGE_ERRORS,
                               NULL, NULL))
                return TRUE;
            // Only these two leave the old file already moved away; on any other failure the
            // target is as it was and must stay so.
            DWORD dwError = GetLastError();
            if (dwError != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
                dwError != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
                return FALSE;
        }
    }
    return MoveFileExA(pFile->szTemporary, pFile->szTarget,
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

BOOL CloseSafeFile(SafeFile* pFile, BOOL bWritten)
{
    bool bInPlace = pFile->szTemporary[0] == '\0';
    // The bytes reach the disk before the new file takes the target's name, so that a crash
    // in between cannot leave an empty file under that name.
    if (bWritten && !bInPlace && !FlushFileBuffers(pFile->hFile))
        bWritten = FALSE;
    if (!CloseHandle(pFile->hFile))
        bWritten = FALSE;
    bool bTargetExists = pFile->hTarget != INVALID_HANDLE_VALUE;
    if (bTargetExists)
        CloseHandle(pFile->hTarget);

    if (!bInPlace) {
        bool bTried = bWritten != FALSE;
        if (bWritten)
            bWritten = PutInPlace(pFile, bTargetExists);
        // A replacement that failed after moving the old file away leaves the new file as the
        // only copy of the content there is: that one is kept.
        bool bOnlyCopy = bTried && !bWritten && bTargetExists &&
                         GetFileAttributesA(pFile->szTarget) == INVALID_FILE_ATTRIBUTES;
        if (!bWritten && !bOnlyCopy)
            DeleteFileA(pFile->szTemporary);
    }
    ResetSafeFile(pFile);
    return bWritten;
}
