// Vextal_SafeFile: writing a file so that a failed write never costs the file that was there.
// The new content goes to a temporary file in the target's folder and takes the target's
// place only once every write and the close have succeeded.
#pragma once

#include <windows.h>

struct SafeFile {
    HANDLE hFile;               // where the bytes go
    HANDLE hTarget;             // the existing target, held without sharing until it is
                                // replaced; INVALID_HANDLE_VALUE when there is none
    char szTarget[MAX_PATH];    // the target's full path; empty when written in place
    char szTemporary[MAX_PATH]; // the new file beside it; empty when written in place
};

// Opens pszPath for writing without sharing. A plain file (existing or not) is written to a
// new temporary file beside it. A device (NUL, \\.\ names, anything the system does not call
// a disk file), a name too long for a full path, or a folder where no new file can be made
// is opened and written in place, emptied first, as a plain CreateFile would. False when the
// target cannot be opened for writing (held open by another program, no access, a missing
// folder, a folder of that name); nothing is then changed, and the last error says why.
// The temporary file is named pszPrefix, four hex digits and ".tmp".
BOOL OpenSafeFile(SafeFile* pFile, const char* pszPath, const char* pszPrefix);

// Closes the file. When bWritten (every write succeeded) and the flush and the close succeed
// too, the new file is put in place of the target (ReplaceFileA where it exists, which keeps
// its attributes, security and creation time; MoveFileExA otherwise) and the answer is TRUE.
// Otherwise the temporary file is removed and the target left exactly as it was; a file
// written in place keeps whatever reached it. The one exception: when the replacement fails
// after the old file was moved away, the new file is kept under its temporary name, as the
// only copy left. Either way pFile is closed afterwards.
BOOL CloseSafeFile(SafeFile* pFile, BOOL bWritten);

// Looks up now the system calls that a close may need (ReplaceFileA is looked up, as it is
// missing on the oldest systems), so that no close has to ask the loader: under Wine, while
// another thread loads a library (the display driver, at the first screen metric), that would
// wait for it. A close looks them up itself when this was not called. Called from the thread
// that writes the files.
void LookUpSafeFileCalls();
