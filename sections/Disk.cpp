// Disk: every drive letter from A to Z with its type, and for fixed, network and RAM drives
// the volume's facts and sizes.
#include "Disk.h"
#include "InfoLine.h"
#include "Sections.h"
#include "Vextal_ByteSize.h"
#include "Vextal_Format.h"

#define LINE_BUFFER_SIZE 1024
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
    char szLine[LINE_BUFFER_SIZE];
    FormatByteSizeDefault((int64_t)ullBytes, szSize, sizeof(szSize));
    FormatText(szLine, sizeof(szLine), "\t\t Bytes %s %s", pszLabel, szSize);
    WriteInfoLine(hList, szLine, toFile);
}

static BOOL WriteVolumeInfo(BYTE toFile, HWND hList, const char* pszRoot, const DiskCalls& calls)
{
    char szLine[LINE_BUFFER_SIZE];
    char szLabel[VOLUME_TEXT_SIZE] = "";
    char szFileSystem[VOLUME_TEXT_SIZE] = "";
    DWORD dwSerial = 0;
    DWORD dwMaxComponent = 0;
    DWORD dwFlags = 0;
    if (calls.pfnGetVolumeInformation(pszRoot, szLabel, sizeof(szLabel), &dwSerial,
                                      &dwMaxComponent, &dwFlags, szFileSystem,
                                      sizeof(szFileSystem))) {
        szLabel[sizeof(szLabel) - 1] = '\0';
        szFileSystem[sizeof(szFileSystem) - 1] = '\0';
        WriteInfoLine(hList, "\t Misc Volume Info:", toFile);
        FormatText(szLine, sizeof(szLine), "\t\t Volume Name: %s", szLabel);
        WriteInfoLine(hList, szLine, toFile);
        FormatText(szLine, sizeof(szLine), "\t\t File System: %s", szFileSystem);
        WriteInfoLine(hList, szLine, toFile);
        // The serial number as Windows shows it: eight upper-case digits, split four and four.
        FormatText(szLine, sizeof(szLine), "\t\t Serial Number : %04X-%04X ",
                   (unsigned)HIWORD(dwSerial), (unsigned)LOWORD(dwSerial));
        WriteInfoLine(hList, szLine, toFile);
        FormatText(szLine, sizeof(szLine), "\t\t Max File Name Length: %d", (int)dwMaxComponent);
        WriteInfoLine(hList, szLine, toFile);
        WriteInfoLine(hList, "", toFile);
        WriteInfoLine(hList, "\t Volume Flags:", toFile);
        for (const VolumeFlagText& flag : VolumeFlags) {
            if (dwFlags & flag.dwFlag)
                WriteInfoLine(hList, flag.pszLine, toFile);
        }
    } else {
        WriteInfoLine(hList, "Volume Information Error", toFile);
    }
    WriteInfoLine(hList, "", toFile);

    ULARGE_INTEGER freeToCaller, total, totalFree;
    if (calls.pfnGetDiskFreeSpaceEx(pszRoot, &freeToCaller, &total, &totalFree)) {
        WriteInfoLine(hList, "\t Volume Size Info:", toFile);
        WriteSizeLine(toFile, hList, "Total", total.QuadPart);
        // Used is what the volume holds, whatever a quota leaves to this user.
        WriteSizeLine(toFile, hList, "Used", total.QuadPart - totalFree.QuadPart);
        WriteSizeLine(toFile, hList, "Free", totalFree.QuadPart);
        WriteSizeLine(toFile, hList, "Quota", freeToCaller.QuadPart);
    } else {
        WriteInfoLine(hList, "Disk Free Space Error", toFile);
    }
    WriteInfoLine(hList, "", toFile);
    return TRUE;
}

BOOL WriteDriveInfoWith(BYTE toFile, HWND hList, const DiskCalls& calls)
{
    char szLine[LINE_BUFFER_SIZE];
    // A letter that the system does not list as a drive has no root folder, so its type is
    // not asked: that call is the slow one (under Wine each asks the mount manager, about
    // half a millisecond a letter). When the list cannot be had, every letter is asked.
    DWORD dwLetters = calls.pfnGetLogicalDrives();
    if (dwLetters == 0)
        dwLetters = ALL_DRIVE_LETTERS;
    for (char cLetter = 'A'; cLetter <= 'Z'; cLetter++) {
        if (!(dwLetters & (1UL << (cLetter - 'A'))))
            continue;
        char szRoot[5];
        FormatText(szRoot, sizeof(szRoot), "%c:\\", cLetter);
        UINT uType = calls.pfnGetDriveType(szRoot);
        if (uType == DRIVE_NO_ROOT_DIR)
            continue;

        const char* pszSuffix = "";
        bool bVolumeFacts = true;
        for (const DriveTypeText& type : DriveTypes) {
            if (type.uType == uType) {
                pszSuffix = type.pszSuffix;
                bVolumeFacts = type.bVolumeFacts;
                break;
            }
        }
        FormatText(szLine, sizeof(szLine), "-Drive: %s%s", szRoot, pszSuffix);
        WriteInfoLine(hList, szLine, toFile);
        // Removable, CD-ROM and unknown drives get their one line: asking an empty drive
        // for its volume would wait for media.
        if (bVolumeFacts)
            WriteVolumeInfo(toFile, hList, szRoot, calls);
    }
    return TRUE;
}

const DiskCalls SystemDiskCalls = {GetDriveTypeA, GetVolumeInformationA, GetDiskFreeSpaceExA,
                                   GetLogicalDrives};

BOOL WriteDriveInfo(BYTE toFile, HWND hList)
{
    return WriteDriveInfoWith(toFile, hList, SystemDiskCalls);
}
