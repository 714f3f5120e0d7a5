// Vextal_FileDialog: the common open/save dialog with defaults, and the file-exists test.
#include "Vextal_FileDialog.h"
#include "Vextal_Directory.h"
#include "Vextal_Format.h"
#include "Vextal_SystemModule.h"

#include <commdlg.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>

// Filters are pairs of zero-terminated texts closed by one more zero; the literal's own
// terminator is that last zero.
static const char DEFAULT_FILTER[] = "All-Files\0*.*\0Text-Files\0*.txt\0";

int FileDialog(HWND hOwner, char* pszPath, int iMaxSz, const char* pszDefExt,
               const char* pszTitle, const char* pszFilter, const char* pszInitialDir, int iKind,
               DWORD dwFlags)
{
    if (iKind != FILEDIALOG_OPEN && iKind != FILEDIALOG_SAVE)
        return 0;

    char szFile[MAX_PATH] = "";
    CopyText(szFile, sizeof(szFile), pszPath);

    // The whole record, reserved fields and FlagsEx included: 88 bytes in the 32-bit build.
    OPENFILENAMEA ofn;
    ZeroMemory(&ofn, sizeof(ofn));
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hOwner;
    ofn.lpstrFilter = pszFilter != NULL ? pszFilter : DEFAULT_FILTER;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = szFile;
    ofn.nMaxFile = sizeof(szFile);
    ofn.lpstrTitle = pszTitle != NULL ? pszTitle
                     : iKind == FILEDIALOG_OPEN ? "Select file to open"
                                                : "Save file as";
    ofn.Flags = dwFlags != 0 ? dwFlags : FILEDIALOG_DEFAULT_FLAGS;
    ofn.lpstrDefExt = pszDefExt != NULL ? pszDefExt : "txt";
    ofn.lpstrInitialDir = pszInitialDir;

    char* pszCurrentDir = NULL;
    if (pszInitialDir == NULL) {
        pszCurrentDir = (char*)calloc(MAX_PATH + 1, 1);
        // A folder too long for the buffer answers the size it needs and leaves the buffer
        // unfilled: only a length below the buffer's size is a path.
        int iLen = pszCurrentDir != NULL ? GetCurrentDirectoryPath(pszCurrentDir, MAX_PATH) : 0;
        if (iLen > 0 && iLen < MAX_PATH)
            ofn.lpstrInitialDir = pszCurrentDir;
    }

    // comdlg32 is loaded only when a dialog is really shown.
    typedef BOOL(WINAPI * FileNameProc)(LPOPENFILENAMEA);
    FileNameProc pfnFileName = (FileNameProc)(void (*)(void))GetSystemProcAddress(
        "comdlg32.dll", iKind == FILEDIALOG_OPEN ? "GetOpenFileNameA" : "GetSaveFileNameA");
    int iAnswer = pfnFileName != NULL && pfnFileName(&ofn) ? 1 : 0;

    free(pszCurrentDir);

    // A chosen path that would be cut names another file: better no path than that one, and
    // the caller's text stays as it was.
    if (iAnswer != 0 && (iMaxSz < 1 || strlen(szFile) >= (size_t)iMaxSz)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // After a cancel the dialog's own text (normally the initial name) comes back, as the
    // dialog leaves it.
    CopyText(pszPath, iMaxSz, szFile);
    return iAnswer;
}

bool FileExists(const char* pszPath, short iMode)
{
    return _access(pszPath, iMode) == 0;
}
