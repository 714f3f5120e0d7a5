// The report driver: categories, gathers and the report file.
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
    // Report mode's early work (EarlyReport): the calls this category's sections may start
    // before their turn, and whether the whole category is gathered ahead instead.
    void (*pfnStartCalls)();
    bool bGatherAhead;
};

static const CategoryRoutines CategorySections[] = {
    {{WriteOSVersionInfo, WriteProcessorInfo, WriteNetworkInfo, WriteMemoryInfo}, NULL, false},
    {{WriteBIOSInfo}, NULL, false},
    // Waits on the system's host lookups: they answer while General and BIOS are gathered.
    {{WriteSocketInfo}, NULL, true},
    {{WriteBootTypeInfo, WriteCommandInfo}, NULL, false},
    // Every drive asked at once: they answer while the categories before Disk are gathered.
    {{WriteDriveInfo}, StartDriveCalls, false},
    {{WriteDisplayInfo, WriteMouseInfo}, NULL, false},
};
static_assert(sizeof(CategorySections) / sizeof(CategorySections[0]) == CATEGORY_COUNT &&
                  sizeof(InfoCategories) / sizeof(InfoCategories[0]) == CATEGORY_COUNT + 1,
              "every category has its sections");

static const char SEPARATOR_LINE[] =
    "---------------------------------------------------------------------";

// The category's position, or -1 for a name that matches none (letter case aside).
static int FindCategory(const char* pszName)
{
    for (int i = 0; InfoCategories[i] != NULL; i++) {
        if (CompareTextNoCase(pszName, InfoCategories[i]) == 0)
            return i;
    }
    return -1;
}

// Every section of a category in turn, each followed by an empty line.
struct SectionsRun {
    BYTE toFile;
    HWND hList;
    int iCategory;
};

static void RunSections(void* pRun)
{
    const SectionsRun* p = (const SectionsRun*)pRun;
    if (p->iCategory < 0)
        return;
    for (SectionRoutine pfnSection : CategorySections[p->iCategory].pfnSections) {
        if (pfnSection == NULL)
            break;
        pfnSection(p->toFile, p->hList);
        WriteInfoLine(p->hList, "", p->toFile);
    }
}

BOOL GatherCategory(GatheredLines* pLines, const char* pszName)
{
    // Sections on a gathering thread write into its lines; the target is not used.
    SectionsRun run = {FALSE, NULL, FindCategory(pszName)};
    return GatherLines(pLines, RunSections, &run);
}

// A category gathered ahead on the background line.
struct AheadGather {
    int iCategory;
    GatheredLines lines;
};

static void GatherAhead(void* pRecord)
{
    AheadGather* p = (AheadGather*)pRecord;
    SectionsRun run = {TRUE, NULL, p->iCategory};
    GatherLines(&p->lines, RunSections, &run);
}

// Under Wine the first screen metric starts the display driver: tens of milliseconds, most of
// them holding the loader's lock, which a new thread and a library's first load must wait for.
// Asked on a thread of its own, it starts once the background line's thread has begun, and
// the report's own thread gathers General, BIOS and Environment meanwhile. Miscellaneous asks
// again in its turn. On Windows it costs a short thread.
static DWORD WINAPI StartDisplay(LPVOID)
{
    GetSystemMetrics(SM_CXSCREEN);
    return 0;
}

// The first call in line: the other early work is started from there, so that the display
// driver's start waits for none of it (listing the drives alone takes half a millisecond
// under Wine). What it starts follows it in line, the calls first.
static void StartLineWork(void* pRecord)
{
    EarlyReport* pEarly = *(EarlyReport**)pRecord;
    for (const CategoryRoutines& category : CategorySections) {
        if (category.pfnStartCalls != NULL)
            category.pfnStartCalls();
    }
    for (int i = 0; i < CATEGORY_COUNT; i++) {
        if (!CategorySections[i].bGatherAhead)
            continue;
        BackgroundCall* pCall = CreateBackgroundCall(GatherAhead, sizeof(AheadGather));
        if (pCall == NULL)
            continue;  // gathered in its turn
        ((AheadGather*)BackgroundCallRecord(pCall))->iCategory = i;
        StartBackgroundCall(pCall);
        pEarly->pAhead[i] = pCall;
    }
}

void StartReportEarly(EarlyReport* pEarly)
{
    ZeroMemory(pEarly, sizeof(*pEarly));
    // Before the display driver's start takes the loader's lock: the report file's close
    // then needs nothing from the loader.
    LookUpSafeFileCalls();
    BackgroundCall* pStart = CreateBackgroundCall(StartLineWork, sizeof(EarlyReport*));
    if (pStart != NULL) {
        *(EarlyReport**)BackgroundCallRecord(pStart) = pEarly;
        StartBackgroundCall(pStart);
        pEarly->pLineStart = pStart;
    }
    DWORD dwThreadId;  // Windows 9x wants somewhere to put it
    pEarly->hDisplay = CreateThread(NULL, 0, StartDisplay, NULL, 0, &dwThreadId);
}

// Until the first call in line has run, what it started is not known.
static void TakeLineStart(EarlyReport* pEarly)
{
    if (pEarly->pLineStart == NULL)
        return;
    WaitForBackgroundCalls(&pEarly->pLineStart, 1, INFINITE);
    ReleaseBackgroundCall(pEarly->pLineStart);
    pEarly->pLineStart = NULL;
}

// Lets go of a category gathered ahead; its lines with it once it has answered (one still
// running keeps them until the process ends).
static void ReleaseAhead(BackgroundCall* pCall)
{
    if (BackgroundCallAnswered(pCall))
        FreeGatheredLines(&((AheadGather*)BackgroundCallRecord(pCall))->lines);
    ReleaseBackgroundCall(pCall);
}

void WaitForReportEarly(EarlyReport* pEarly)
{
    TakeLineStart(pEarly);
    for (BackgroundCall*& pAhead : pEarly->pAhead) {
        if (pAhead != NULL)
            ReleaseAhead(pAhead);
        pAhead = NULL;
    }
    if (pEarly->hDisplay == NULL)
        return;
    WaitForSingleObject(pEarly->hDisplay, INFINITE);
    CloseHandle(pEarly->hDisplay);
    pEarly->hDisplay = NULL;
}

// Writes the lines of a category gathered ahead; false when it has to be gathered now.
static bool WriteAhead(EarlyReport* pEarly, int iCategory)
{
    BackgroundCall* pCall = pEarly->pAhead[iCategory];
    if (pCall == NULL)
        return false;
    pEarly->pAhead[iCategory] = NULL;
    // As long as the category would have taken in its turn: it has no bound of its own.
    WaitForBackgroundCalls(&pCall, 1, INFINITE);
    const AheadGather* p = (const AheadGather*)BackgroundCallRecord(pCall);
    // Lines that are not whole are written by nothing: the category is gathered again.
    bool bWritten = BackgroundCallAnswered(pCall) && WriteGatheredLines(&p->lines, NULL, TRUE);
    ReleaseAhead(pCall);
    return bWritten;
}

void FormatCategoryHeader(char* pszBuf, int iMaxSz, const char* pszName)
{
    FormatText(pszBuf, iMaxSz, "[%s Information]", pszName);
}

void WriteCategoryBlock(int iCategory, EarlyReport* pEarly)
{
    char szHeader[SHORT_LINE_SIZE];
    FormatCategoryHeader(szHeader, SHORT_LINE_SIZE, InfoCategories[iCategory]);
    WriteInfoLine(NULL, szHeader, TRUE);
    WriteInfoLine(NULL, "", TRUE);
    if (pEarly != NULL && (CategorySections[iCategory].pfnStartCalls != NULL ||
                           CategorySections[iCategory].bGatherAhead))
        TakeLineStart(pEarly);
    if (pEarly != NULL && WriteAhead(pEarly, iCategory))
        return;
    SectionsRun run = {TRUE, NULL, iCategory};
    RunSections(&run);
}

// The whole report, written where WriteInfoLine sends it.
static void WriteWholeReport(void* pEarly)
{
    WriteInfoLine(NULL, SEPARATOR_LINE, TRUE);
    for (int i = 0; i < CATEGORY_COUNT; i++) {
        WriteCategoryBlock(i, (EarlyReport*)pEarly);
        WriteInfoLine(NULL, SEPARATOR_LINE, TRUE);
    }
}

BOOL GatherReport(GatheredLines* pLines, EarlyReport* pEarly)
{
    return GatherLines(pLines, WriteWholeReport, pEarly);
}

void ShowGatheredCategory(HWND hList, const GatheredLines* pLines)
{
    ClearListBox(hList);
    WriteGatheredLines(pLines, hList, FALSE);
    SendMessageA(hList, LB_SETANCHORINDEX, 0, 1);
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
    GatheredLines lines = {};
    if (GatherCategory(&lines, pszName)) {
        WriteGatheredLines(&lines, hList, toFile);
    } else {
        // No memory to hold them: the sections write their lines as they come.
        SectionsRun run = {toFile, hList, FindCategory(pszName)};
        RunSections(&run);
    }
    FreeGatheredLines(&lines);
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
static BOOL WriteOpenReport(EarlyReport* pEarly)
{
    GatheredLines lines = {};
    if (GatherReport(&lines, pEarly))
        WriteGatheredLines(&lines, NULL, TRUE);
    else
        WriteWholeReport(pEarly);  // no memory to hold it: written as it comes
    FreeGatheredLines(&lines);
    // A report that could not be written whole must not pass for a complete one.
    return CloseReportFile();
}

SaveOutcome WriteReportFile(const char* pszPath)
{
    if (!OpenReportFile(pszPath))
        return SAVE_OPEN_FAILED;
    return WriteOpenReport(NULL) ? SAVE_WRITTEN : SAVE_WRITE_FAILED;
}

SaveOutcome WriteReportLines(const char* pszPath, const GatheredLines* pLines)
{
    // A report that is not whole never reaches the file: the one there stays as it was.
    if (pLines->bLost)
        return SAVE_WRITE_FAILED;
    if (!OpenReportFile(pszPath))
        return SAVE_OPEN_FAILED;
    WriteGatheredLines(pLines, NULL, TRUE);
    return CloseReportFile() ? SAVE_WRITTEN : SAVE_WRITE_FAILED;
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
    EarlyReport early;
    StartReportEarly(&early);
    BOOL bWritten = WriteOpenReport(&early);
    WaitForReportEarly(&early);
    return bWritten;
}

BOOL FillCategoryList(HWND hList)
{
    for (int i = 0; InfoCategories[i] != NULL; i++)
        AddListBoxItem(hList, InfoCategories[i], -1);
    return TRUE;
}
