// The report driver: categories and the report file.
#include "Report.h"
#include "Sections.h"
#include "Vextal_BackgroundCall.h"
#include "Vextal_Format.h"
#include "Vextal_ListBox.h"
#include "Vextal_SafeFile.h"
#include "Vextal_String.h"

// The categories in report order: their names here, their sections in CategorySections at
// the same position.
const char* const InfoCategories[] = {
    "General", "BIOS", "Socket", "Environment", "Disk", "Miscellaneous", NULL,
};

struct CategoryRoutines {
    SectionRoutine pfnSections[4];
};

static const CategoryRoutines CategorySections[] = {
    {{WriteOSVersionInfo, WriteProcessorInfo, WriteNetworkInfo, WriteMemoryInfo}},  // General
    {{WriteBIOSInfo}},                                                              // BIOS
    {{WriteSocketInfo}},                                                            // Socket
    {{WriteBootTypeInfo, WriteCommandInfo}},                                        // Environment
    {{WriteDriveInfo}},                                                             // Disk
    {{WriteDisplayInfo, WriteMouseInfo}},                                           // Miscellaneous
};
static_assert(sizeof(CategorySections) / sizeof(CategorySections[0]) + 1 ==
                  sizeof(InfoCategories) / sizeof(InfoCategories[0]),
              "every category has its sections");

static const char SEPARATOR_LINE[] =
    "---------------------------------------------------------------------";

// A section run ahead of its turn on another thread, its lines kept until its turn.
struct EarlySection {
    SectionRoutine pfnSection;
    LineCapture capture;
};

static void RunSectionCaptured(void* pRecord)
{
    EarlySection* pEarly = (EarlySection*)pRecord;
    BeginLineCapture(&pEarly->capture);
    pEarly->pfnSection(TRUE, NULL);
    EndLineCapture(&pEarly->capture);
}

// What StartReportEarly started, until its turn takes it: the call that lists the drives and
// starts their calls and Socket's, and Socket's call.
static BackgroundCall* EarlyLineStart;
static BackgroundCall* EarlySocket;
static HANDLE EarlyDisplay;  // the thread that starts the display driver

// Under Wine the first screen metric starts the display driver: tens of milliseconds, most of
// them holding the loader's lock, which a new thread and a library's first load must wait for.
// Asked on a thread of its own, it starts once the drives' and Socket's thread has begun, and
// this thread gathers General, BIOS and Environment meanwhile. Miscellaneous asks again in its
// turn. On Windows it costs a short thread.
static DWORD WINAPI StartDisplay(LPVOID)
{
    GetSystemMetrics(SM_CXSCREEN);
    return 0;
}

// The first call in line: the drives' calls and Socket's are started from there, so that the
// display driver's start waits for none of it (listing the drives alone takes half a
// millisecond under Wine). They follow it in line, drives first.
static void StartLineWork(void*)
{
    StartDriveCalls();
    // Socket waits on the system's host lookups: they answer while General and BIOS are
    // gathered. Its lines come out in its turn as if it ran then.
    BackgroundCall* pSocket = CreateBackgroundCall(RunSectionCaptured, sizeof(EarlySection));
    if (pSocket != NULL) {
        ((EarlySection*)BackgroundCallRecord(pSocket))->pfnSection = WriteSocketInfo;
        StartBackgroundCall(pSocket);
    }
    EarlySocket = pSocket;
}

void StartReportEarly()
{
    WaitForReportEarly();  // one started before and not waited for
    // Before the display driver's start takes the loader's lock: the report file's close
    // then needs nothing from the loader.
    LookUpSafeFileCalls();
    EarlyLineStart = CreateBackgroundCall(StartLineWork, 0);
    if (EarlyLineStart != NULL)
        StartBackgroundCall(EarlyLineStart);
    else
        StartLineWork(NULL);
    DWORD dwThreadId;  // Windows 9x wants somewhere to put it
    EarlyDisplay = CreateThread(NULL, 0, StartDisplay, NULL, 0, &dwThreadId);
}

// Until the first call in line has answered, the drives' and Socket's calls are not known.
static void TakeEarlyLineStart()
{
    if (EarlyLineStart == NULL)
        return;
    WaitForBackgroundCalls(&EarlyLineStart, 1, INFINITE);
    ReleaseBackgroundCall(EarlyLineStart);
    EarlyLineStart = NULL;
}

void WaitForReportEarly()
{
    TakeEarlyLineStart();
    if (EarlyDisplay == NULL)
        return;
    WaitForSingleObject(EarlyDisplay, INFINITE);
    CloseHandle(EarlyDisplay);
    EarlyDisplay = NULL;
}

// Writes the lines of pfnSection when it ran ahead; false when it has to run now.
static bool WriteEarlySection(SectionRoutine pfnSection, BYTE toFile, HWND hList)
{
    if (!toFile || (pfnSection != WriteSocketInfo && pfnSection != WriteDriveInfo))
        return false;
    TakeEarlyLineStart();
    if (pfnSection != WriteSocketInfo || EarlySocket == NULL)
        return false;
    BackgroundCall* pCall = EarlySocket;
    EarlySocket = NULL;
    // As long as the section would have taken in its turn: it has no bound of its own.
    WaitForBackgroundCalls(&pCall, 1, INFINITE);
    bool bWritten = false;
    if (BackgroundCallAnswered(pCall)) {
        EarlySection* pEarly = (EarlySection*)BackgroundCallRecord(pCall);
        bWritten = WriteCapturedLines(&pEarly->capture, hList, toFile);
        FreeLineCapture(&pEarly->capture);
    }
    ReleaseBackgroundCall(pCall);
    return bWritten;
}

void FormatCategoryHeader(char* pszBuf, int iMaxSz, const char* pszName)
{
    FormatText(pszBuf, iMaxSz, "[%s Information]", pszName);
}

BOOL ShowInformation(BYTE toFile, HWND hList, const char* pszName)
{
    if (toFile) {
        char szHeader[SHORT_LINE_SIZE];
        FormatCategoryHeader(szHeader, SHORT_LINE_SIZE, pszName);
        WriteInfoLine(hList, szHeader, toFile);
        WriteInfoLine(hList, "", toFile);
    } else {
        ClearListBox(hList);
    }

    for (int i = 0; InfoCategories[i] != NULL; i++) {
        if (CompareTextNoCase(pszName, InfoCategories[i]) != 0)
            continue;
        for (SectionRoutine pfnSection : CategorySections[i].pfnSections) {
            if (pfnSection == NULL)
                break;
            if (!WriteEarlySection(pfnSection, toFile, hList))
                pfnSection(toFile, hList);
            WriteInfoLine(hList, "", toFile);
        }
        break;
    }

    if (!toFile)
        SendMessageA(hList, LB_SETANCHORINDEX, 0, 1);
    return TRUE;
}

BOOL OpenReportFile(const char* pszPath)
{
    // Windows refuses to replace a read-only file, but a process with root rights under Wine
    // would not be stopped: refuse it here alike, so that such a file is never overwritten.
    DWORD dwAttributes = GetFileAttributesA(pszPath);
    if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_READONLY) &&
        !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return OpenInfoFile(pszPath, REPORT_TEMP_PREFIX);
}

BOOL CloseReportFile()
{
    return CloseInfoFile();
}

// The whole report into the file OpenReportFile opened, and the file's close.
static BOOL WriteOpenReport()
{
    WriteInfoLine(NULL, SEPARATOR_LINE, TRUE);
    for (int i = 0; InfoCategories[i] != NULL; i++) {
        // Lines go to the file: no list box is needed.
        ShowInformation(TRUE, NULL, InfoCategories[i]);
        WriteInfoLine(NULL, SEPARATOR_LINE, TRUE);
    }
    // A report that could not be written whole must not pass for a complete one.
    return CloseReportFile();
}

SaveOutcome WriteReportFile(const char* pszPath)
{
    if (!OpenReportFile(pszPath))
        return SAVE_OPEN_FAILED;
    return WriteOpenReport() ? SAVE_WRITTEN : SAVE_WRITE_FAILED;
}

BOOL SaveInformation(const char* pszPath)
{
    return WriteReportFile(pszPath) == SAVE_WRITTEN;
}

BOOL SaveReportEarly(const char* pszPath)
{
    // Opened first: a report that cannot be written starts nothing, and the program never
    // ends while its own threads are still starting.
    if (!OpenReportFile(pszPath))
        return FALSE;
    StartReportEarly();
    BOOL bWritten = WriteOpenReport();
    WaitForReportEarly();
    return bWritten;
}

BOOL FillCategoryList(HWND hList)
{
    for (int i = 0; InfoCategories[i] != NULL; i++)
        AddListBoxItem(hList, InfoCategories[i], -1);
    return TRUE;
}
