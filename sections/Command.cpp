// Command: the command interpreter, a version number, the Windows, System, temporary and
// current directories, and the search path.
#include "Command.h"
#include "InfoLine.h"
#include "Sections.h"
#include "Vextal_Directory.h"
#include "Vextal_Format.h"

// One text to read: an environment variable when pszVariable is set, else a directory.
struct TextSource {
    const CommandCalls* pCalls;
    const char* pszVariable;
    DirectoryReader pfnDirectory;
};

static int ReadTextOnce(const TextSource& source, char* pszBuf, int iMaxSz)
{
    if (source.pszVariable != NULL)
        return (int)source.pCalls->pfnGetEnvironmentVariable(source.pszVariable, pszBuf,
                                                             (DWORD)iMaxSz);
    return source.pfnDirectory(pszBuf, iMaxSz);
}

// Reads a text into pszText (capacity iTextSz), cut to fit, and returns the whole text's
// length; 0 when there is none. A text that does not fit makes the call answer the size it
// needs and may leave anything in the buffer (often the previous text, or half of the new one),
// so it is read again whole into a buffer of that size. The text may still grow between the
// two reads (a variable set by another thread): a few more tries, then it counts as unread.
static int ReadWholeText(const TextSource& source, char* pszText, int iTextSz)
{
    int iResult = ReadTextOnce(source, pszText, iTextSz);
    if (iResult <= 0) {
        pszText[0] = '\0';
        return 0;
    }
    if (iResult < iTextSz)
        return iResult;

    for (int iTry = 0; iTry < 4; iTry++) {
        int iWholeSz = iResult + 1;
        char* pszWhole = (char*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)iWholeSz);
        if (pszWhole == NULL)
            break;
        iResult = ReadTextOnce(source, pszWhole, iWholeSz);
        if (iResult > 0 && iResult < iWholeSz)
            CopyText(pszText, iTextSz, pszWhole);
        HeapFree(GetProcessHeap(), 0, pszWhole);
        if (iResult <= 0)
            break;
        if (iResult < iWholeSz)
            return iResult;
    }
    pszText[0] = '\0';
    return 0;
}

// An interpreter or search path of 3 characters or fewer (a bare drive root) is not shown.
static bool IsLongEnough(int iLength)
{
    return iLength > 3;
}

struct DirectoryLine {
    DirectoryReader pfnReader;
    const char* pszLabel;
    const char* pszTail;  // the Windows and System lines end in a blank, the others do not
};

BOOL WriteCommandInfoWith(BYTE toFile, HWND hList, const CommandCalls& calls)
{
    char szText[LONG_LINE_SIZE];
    char szLine[LONG_LINE_SIZE];
    DWORD dwVersion = calls.pfnGetVersion();

    WriteInfoLine(hList, "- Command :", toFile);
    TextSource interpreter = {&calls, "COMSPEC", NULL};
    if (IsLongEnough(ReadWholeText(interpreter, szText, sizeof(szText)))) {
        FormatText(szLine, sizeof(szLine), "\t Interpreter: %s ", szText);
        WriteInfoLine(hList, szLine, toFile);
    }
    // Only the high half of the version word: its top byte first. The low half is never shown.
    if (dwVersion != 0) {
        FormatText(szLine, sizeof(szLine), "\t Version: %d.%d ", (int)((dwVersion >> 24) & 0xFF),
                   (int)((dwVersion >> 16) & 0xFF));
        WriteInfoLine(hList, szLine, toFile);
    }
    WriteInfoLine(hList, "", toFile);

    WriteInfoLine(hList, "- Directory :", toFile);
    const DirectoryLine directoryLines[] = {
        {calls.pfnWindowsDirectory, "Windows", " "},
        {calls.pfnSystemDirectory, "System", " "},
        {calls.pfnTempDirectory, "Temporary", ""},
        {calls.pfnCurrentDirectory, "Current", ""},
    };
    for (const DirectoryLine& directory : directoryLines) {
        TextSource source = {&calls, NULL, directory.pfnReader};
        if (ReadWholeText(source, szText, sizeof(szText)) != 0) {
            FormatText(szLine, sizeof(szLine), "\t %s: %s%s", directory.pszLabel, szText,
                       directory.pszTail);
            WriteInfoLine(hList, szLine, toFile);
        }
    }
    // Variable names are matched without regard to case: "path" finds PATH and Path.
    TextSource searchPath = {&calls, "path", NULL};
    if (IsLongEnough(ReadWholeText(searchPath, szText, sizeof(szText)))) {
        FormatText(szLine, sizeof(szLine), "\t Path: %s ", szText);
        WriteInfoLine(hList, szLine, toFile);
    }
    return TRUE;
}

const CommandCalls SystemCommandCalls = {
    GetVersion,
    GetEnvironmentVariableA,
    GetWindowsDirectoryPath,
    GetSystemDirectoryPath,
    GetTempDirectoryPath,
    GetCurrentDirectoryPath,
};

BOOL WriteCommandInfo(BYTE toFile, HWND hList)
{
    return WriteCommandInfoWith(toFile, hList, SystemCommandCalls);
}
