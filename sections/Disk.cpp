// Disk: every drive letter from A to Z with its type, and for fixed, network and RAM drives
// the volume's facts and sizes.
#include "Disk.h"
#include "InfoLine.h"
#include "Sections.h"
#include "Vextal_BackgroundCall.h"
#include "Vextal_ByteSize.h"
#include "Vextal_Format.h"
#include "Vextal_Lock.h"

#define VOLUME_TEXT_SIZE 1024
#define SIZE_TEXT_SIZE 64

struct DriveTypeText {
    UINT uType;
    const char* pszSuffix;
    bool bVolumeFacts;
};

// A type this table does not know gets no suffix, and its volume is shown.
static const DriveTypeText DriveTypes[] = {
    {DRIVE_UNKNOWN, " (The drive type cannot be determined)", false},
    {DRIVE_REMOVABLE, " (Removable Media)", false},
    {DRIVE_FIXED, " (Fixed Disk)", true},
    {DRIVE_REMOTE, " (Network Drive)", true},
    {DRIVE_CDROM, " (CD-ROM Drive)", false},
    {DRIVE_RAMDISK, " (RAM disk)", true},
};

// The flag lines come in this order, not in the order of the flags' values.
struct VolumeFlagText {
    DWORD dwFlag;
    const char* pszLine;
};

static const VolumeFlagText VolumeFlags[] = {
    {FILE_CASE_PRESERVED_NAMES, "\t\t File Case Is Preserved."},
    {FILE_CASE_SENSITIVE_SEARCH, "\t\t Supports Case Sensitive Names."},
    {FILE_UNICODE_ON_DISK, "\t\t Supports Unicode In Filenames."},
    {FILE_PERSISTENT_ACLS, "\t\t Security Is Preserved And Enforced."},
    {FILE_FILE_COMPRESSION, "\t\t Supports File-Based Compression."},
    {FILE_VOLUME_IS_COMPRESSED, "\t\t Volume Is Compressed."},
};

static void WriteSizeLine(BYTE toFile, HWND hList, const char* pszLabel, ULONGLONG ullBytes)
{
    char szSize[SIZE_TEXT_SIZE];
    char szLine[LONG_LINE_SIZE];
    FormatByteSizeDefault((int64_t)ullBytes, szSize, sizeof(szSize));
    FormatText(szLine, sizeof(szLine), "\t\t Bytes %s %s", pszLabel, szSize);
    WriteInfoLine(hList, szLine, toFile);
}

// What one drive answers. It is asked as a background call, in three steps: the type, then
// (for drives that have a volume to show) the volume's facts, then its sizes. The thread
// writes each answer before it counts the step as done, and the lines are made only from the
// steps counted by then; the rest of the record may still be written by a late answer.
enum DriveStep { STEP_TYPE = 1, STEP_FACTS, STEP_SIZES };

struct DriveAnswers {
    char szRoot[5];
    DiskCalls calls;  // a copy: a late answer outlives the section's own
    LONG volatile lStepsDone;
    UINT uType;
    BOOL bFactsRead;
    char szLabel[VOLUME_TEXT_SIZE];
    char szFileSystem[VOLUME_TEXT_SIZE];
    DWORD dwSerial;
    DWORD dwMaxComponent;
    DWORD dwFlags;
    BOOL bSizesRead;
    ULARGE_INTEGER freeToCaller, total, totalFree;
};

static const DriveTypeText* FindDriveType(UINT uType)
{
    for (const DriveTypeText& type : DriveTypes) {
        if (type.uType == uType)
            return &type;
    }
    return NULL;
}

// Removable, CD-ROM and unknown drives get their one line: asking an empty drive for its
// volume would wait for media.
static bool HasVolumeFacts(UINT uType)
{
    const DriveTypeText* pType = FindDriveType(uType);
    return pType == NULL || pType->bVolumeFacts;
}

static void AskDrive(void* pRecord)
{
    DriveAnswers* a = (DriveAnswers*)pRecord;
    a->uType = a->calls.pfnGetDriveType(a->szRoot);
    InterlockedExchange(&a->lStepsDone, STEP_TYPE);
    if (a->uType == DRIVE_NO_ROOT_DIR || !HasVolumeFacts(a->uType))
        return;

    a->bFactsRead = a->calls.pfnGetVolumeInformation(a->szRoot, a->szLabel, sizeof(a->szLabel),
                                                     &a->dwSerial, &a->dwMaxComponent,
                                                     &a->dwFlags, a->szFileSystem,
                                                     sizeof(a->szFileSystem));
    a->szLabel[sizeof(a->szLabel) - 1] = '\0';
    a->szFileSystem[sizeof(a->szFileSystem) - 1] = '\0';
    InterlockedExchange(&a->lStepsDone, STEP_FACTS);

    a->bSizesRead = a->calls.pfnGetDiskFreeSpaceEx(a->szRoot, &a->freeToCaller, &a->total,
                                                   &a->totalFree);
    InterlockedExchange(&a->lStepsDone, STEP_SIZES);
}

static BOOL WriteVolumeInfo(BYTE toFile, HWND hList, const DriveAnswers& a, LONG lStepsDone)
{
    char szLine[LONG_LINE_SIZE];
    if (lStepsDone >= STEP_FACTS && a.bFactsRead) {
        WriteInfoLine(hList, "\t Misc Volume Info:", toFile);
        FormatText(szLine, sizeof(szLine), "\t\t Volume Name: %s", a.szLabel);
        WriteInfoLine(hList, szLine, toFile);
        FormatText(szLine, sizeof(szLine), "\t\t File System: %s", a.szFileSystem);
        WriteInfoLine(hList, szLine, toFile);
        // The serial number as Windows shows it: eight upper-case digits, split four and four.
        FormatText(szLine, sizeof(szLine), "\t\t Serial Number : %04X-%04X ",
                   (unsigned)HIWORD(a.dwSerial), (unsigned)LOWORD(a.dwSerial));
        WriteInfoLine(hList, szLine, toFile);
        FormatText(szLine, sizeof(szLine), "\t\t Max File Name Length: %d", (int)a.dwMaxComponent);
        WriteInfoLine(hList, szLine, toFile);
        WriteInfoLine(hList, "", toFile);
        WriteInfoLine(hList, "\t Volume Flags:", toFile);
        for (const VolumeFlagText& flag : VolumeFlags) {
            if (a.dwFlags & flag.dwFlag)
                WriteInfoLine(hList, flag.pszLine, toFile);
        }
    } else {
        WriteInfoLine(hList, "Volume Information Error", toFile);
    }
    WriteInfoLine(hList, "", toFile);

    if (lStepsDone >= STEP_SIZES && a.bSizesRead) {
        WriteInfoLine(hList, "\t Volume Size Info:", toFile);
        WriteSizeLine(toFile, hList, "Total", a.total.QuadPart);
        // Used is what the volume holds, whatever a quota leaves to this user.
        WriteSizeLine(toFile, hList, "Used", a.total.QuadPart - a.totalFree.QuadPart);
        WriteSizeLine(toFile, hList, "Free", a.totalFree.QuadPart);
        WriteSizeLine(toFile, hList, "Quota", a.freeToCaller.QuadPart);
    } else {
        WriteInfoLine(hList, "Disk Free Space Error", toFile);
    }
    WriteInfoLine(hList, "", toFile);
    return TRUE;
}

// lStepsLimit: the steps that may be shown; a drive whose earlier call is still out shows at
// most its type.
static void WriteDrive(BYTE toFile, HWND hList, const DriveAnswers& a, LONG lStepsLimit)
{
    // Read once: the lines must agree with each other even if an answer comes meanwhile.
    LONG lStepsDone = InterlockedCompareExchange((LONG volatile*)&a.lStepsDone, 0, 0);
    if (lStepsDone > lStepsLimit)
        lStepsDone = lStepsLimit;
    // A drive whose type has not come in time is shown as one of a type this program does
    // not know: no suffix, and its volume as one that cannot be read.
    UINT uType = lStepsDone >= STEP_TYPE ? a.uType : (UINT)-1;
    if (uType == DRIVE_NO_ROOT_DIR)
        return;
    const DriveTypeText* pType = FindDriveType(uType);
    char szLine[LONG_LINE_SIZE];
    FormatText(szLine, sizeof(szLine), "-Drive: %s%s", a.szRoot,
               pType != NULL ? pType->pszSuffix : "");
    WriteInfoLine(hList, szLine, toFile);
    if (HasVolumeFacts(uType))
        WriteVolumeInfo(toFile, hList, a, lStepsDone);
}

static void PrepareDrive(DriveAnswers* a, char cLetter, const DiskCalls& calls)
{
    FormatText(a->szRoot, sizeof(a->szRoot), "%c:\\", cLetter);
    a->calls = calls;
}

void StartDriveCallsWith(const DiskCalls& calls, BackgroundCall** ppStillOut,
                         DriveCallsStarted* pStarted)
{
    // A letter that the system does not list as a drive has no root folder, so it is not
    // asked: under Wine each type call asks the mount manager, about half a millisecond a
    // letter. When the list cannot be had, every letter is asked.
    DWORD dwLetters = calls.pfnGetLogicalDrives();
    if (dwLetters == 0)
        dwLetters = ALL_DRIVE_LETTERS;
    pStarted->dwLetters = dwLetters;

    // A call kept from an earlier run is let go once it has answered, and its drive is asked
    // afresh; one still out keeps its thread, and no second one is started behind it.
    for (int i = 0; i < 26; i++) {
        pStarted->bStillOut[i] = false;
        if (ppStillOut == NULL || ppStillOut[i] == NULL)
            continue;
        if (BackgroundCallAnswered(ppStillOut[i])) {
            ReleaseBackgroundCall(ppStillOut[i]);
            ppStillOut[i] = NULL;
        } else {
            pStarted->bStillOut[i] = true;
        }
    }

    // Every drive is started at once and all are waited for together: a volume on a server
    // that has gone away holds its calls for the network's timeout, tens of seconds each, and
    // several such drives cost one wait, not one each. Drives that answer at once are asked
    // in turn by one thread; one held up there sends those behind it to threads of their own.
    for (int i = 0; i < 26; i++) {
        pStarted->pDrives[i] = NULL;
        if (!(dwLetters & (1UL << i)) || pStarted->bStillOut[i])
            continue;
        pStarted->pDrives[i] = CreateBackgroundCall(AskDrive, sizeof(DriveAnswers));
        if (pStarted->pDrives[i] == NULL)
            continue;
        PrepareDrive((DriveAnswers*)BackgroundCallRecord(pStarted->pDrives[i]), (char)('A' + i),
                     calls);
        StartBackgroundCall(pStarted->pDrives[i]);
    }
    pStarted->bStarted = true;
}

BOOL WriteDriveInfoWith(BYTE toFile, HWND hList, const DiskCalls& calls,
                        BackgroundCall** ppStillOut, DriveCallsStarted* pStarted)
{
    // Calls started early are taken as they are; otherwise the drives are asked now.
    DriveCallsStarted started;
    if (pStarted != NULL && pStarted->bStarted) {
        started = *pStarted;
        pStarted->bStarted = false;
    } else {
        StartDriveCallsWith(calls, ppStillOut, &started);
    }
    // Each call's time counts from its start, so a drive asked early has had part of it.
    WaitForBackgroundCalls(started.pDrives, 26, calls.dwAnswerWaitMs);

    for (int i = 0; i < 26; i++) {
        if (!(started.dwLetters & (1UL << i)))
            continue;
        BackgroundCall* pDrive = started.pDrives[i];
        if (started.bStillOut[i]) {
            WriteDrive(toFile, hList, *(const DriveAnswers*)BackgroundCallRecord(ppStillOut[i]),
                       STEP_TYPE);
        } else if (pDrive != NULL) {
            WriteDrive(toFile, hList, *(const DriveAnswers*)BackgroundCallRecord(pDrive),
                       STEP_SIZES);
            if (ppStillOut != NULL && !BackgroundCallAnswered(pDrive))
                ppStillOut[i] = pDrive;
            else
                ReleaseBackgroundCall(pDrive);
        } else {
            // No memory for a record of its own: this drive is asked here, however long
            // that takes, rather than shown as unreadable.
            DriveAnswers answers = {};
            PrepareDrive(&answers, (char)('A' + i), calls);
            AskDrive(&answers);
            WriteDrive(toFile, hList, answers, STEP_SIZES);
        }
    }
    return TRUE;
}

// Long enough for a live network share that must first reconnect (a second or two), far
// shorter than the wait for a server that has gone away (the network's timeout, 20 seconds
// and more, for every call), and under the five seconds after which Windows shows a window
// that has not looked at its messages as not responding.
#define DRIVE_ANSWER_WAIT_MS 4000

const DiskCalls SystemDiskCalls = {GetDriveTypeA, GetVolumeInformationA, GetDiskFreeSpaceExA,
                                   GetLogicalDrives, DRIVE_ANSWER_WAIT_MS};

// The drives whose calls are still out, for the whole life of the process.
static BackgroundCall* SystemDrivesStillOut[26];

// The calls StartDriveCalls started, until the next WriteDriveInfo takes them.
static DriveCallsStarted SystemDrivesStarted;

// Both tables are the process's: one run of the section at a time uses them, so that a drive
// whose call is still out is never asked a second time by a run beside it.
static Lock SystemDrivesLock;

void StartDriveCalls()
{
    LockScope scope(SystemDrivesLock);
    StartDriveCallsWith(SystemDiskCalls, SystemDrivesStillOut, &SystemDrivesStarted);
}

BOOL WriteDriveInfo(BYTE toFile, HWND hList)
{
    LockScope scope(SystemDrivesLock);
    return WriteDriveInfoWith(toFile, hList, SystemDiskCalls, SystemDrivesStillOut,
                              &SystemDrivesStarted);
}
