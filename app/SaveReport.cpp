// File > Save As...: the save dialog, the overwrite question and the outcome's message.
#include "SaveReport.h"
#include "App.h"
#include "Vextal_Directory.h"
#include "Vextal_FileDialog.h"

// Text-Files first, so that it is preselected; the literal's own terminator closes the list.
static const char SAVE_FILTER[] = "Text-Files\0*.txt\0All-Files\0*.*\0";

int (*pfnGetSaveDirectory)(char* pszBuf, int iMaxSz) = GetCurrentDirectoryPath;

bool AskSavePath(HWND hOwner, char* pszPath)
{
    char szDirectory[MAX_PATH];
    int iLen = pfnGetSaveDirectory(szDirectory, sizeof(szDirectory));
    if (iLen == 0)
        return false;
    // A folder of MAX_PATH characters or more does not fit: the call then answers the size it
    // needs and leaves the buffer unfilled. The dialog opens without an initial folder then
    // (FileDialog meets the same long folder and passes none).
    const char* pszInitialDir = iLen < (int)sizeof(szDirectory) ? szDirectory : NULL;

    pszPath[0] = '\0';
    if (!FileDialog(hOwner, pszPath, MAX_PATH, "txt", "Save file as?", SAVE_FILTER,
                    pszInitialDir, FILEDIALOG_SAVE, FILEDIALOG_DEFAULT_FLAGS))
        return false;

    // The dialog is not asked to confirm a replacement (no OFN_OVERWRITEPROMPT): this asks.
    return !FileExists(pszPath, 0) ||
           MessageBoxA(hOwner, "File already exist. Overwrite?", AppName,
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void SaySaveOutcome(HWND hOwner, SaveOutcome outcome)
{
    if (outcome == SAVE_WRITTEN)
        MessageBoxA(hOwner, "Information saved!", AppName, MB_ICONINFORMATION);
    else if (outcome == SAVE_WRITE_FAILED)
        MessageBoxA(hOwner, "Failed to write the report file!", AppName, MB_ICONERROR);
    else
        MessageBoxA(hOwner, "Failed to open file for write access!", AppName, MB_ICONERROR);
}
