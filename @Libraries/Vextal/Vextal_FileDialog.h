// Vextal_FileDialog: the standard open and save dialogs in one call, and a file-exists test.
#pragma once

#include <windows.h>

// Dialog kinds for FileDialog.
#define FILEDIALOG_OPEN 1
#define FILEDIALOG_SAVE 2

// OFN_LONGNAMES | OFN_EXPLORER | OFN_PATHMUSTEXIST: the flags used when the caller gives 0.
#define FILEDIALOG_DEFAULT_FLAGS 0x280800

// Shows the open (iKind 1) or save (iKind 2) dialog owned by hOwner. pszPath (capacity iMaxSz,
// terminator included) holds the initial file name and receives the chosen path. Null
// arguments take defaults: pszDefExt "txt"; pszTitle "Select file to open" / "Save file as";
// pszFilter All-Files (*.*) then Text-Files (*.txt), the first pair preselected;
// pszInitialDir the current directory (none at all when it cannot be read or is too long);
// dwFlags 0 means FILEDIALOG_DEFAULT_FLAGS.
// The dialog works on its own buffer of MAX_PATH characters: a longer initial name is cut to
// fit. pszPath is in and out: after the dialog it receives the dialog's text whatever the
// user answered (after a cancel, normally the initial name). A chosen path that does not fit
// pszPath is never handed out cut: the answer is then 0 with ERROR_INSUFFICIENT_BUFFER and
// pszPath is left as it was.
// Returns non-zero when a file was chosen; 0 when the user cancelled, the dialog failed, the
// path does not fit or iKind is neither 1 nor 2 (then pszPath is not touched).
int FileDialog(HWND hOwner, char* pszPath, int iMaxSz, const char* pszDefExt,
               const char* pszTitle, const char* pszFilter, const char* pszInitialDir, int iKind,
               DWORD dwFlags);

// True when pszPath passes the access test iMode (0: it exists, as a file or a folder).
bool FileExists(const char* pszPath, short iMode);
