// Where report mode's start-up goes: does what Corvale.exe FILE does, in the same order, and
// prints the time since the process was created at each step (the loader's share is the first
// figure), then what the drives' calls, a thread and each category cost once warm.
// Usage: StartupTrace.exe [FILE] [serial]   (serial: nothing is started ahead of its turn, to
// set the start-up's steps side by side with report mode's)
#include "App.h"
#include "Report.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

static double CreatedMs;

static double NowMs()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    return (double)u.QuadPart / 10000.0;
}

static void Mark(const char* pszStep)
{
    printf("  %-34s %7.2f ms\n", pszStep, NowMs() - CreatedMs);
}

static DWORD WINAPI NoWork(void*)
{
    return 0;
}

static double TimeMs(void (*pfn)())
{
    double t0 = NowMs();
    pfn();
    return NowMs() - t0;
}

int main(int argc, char** argv)
{
    FILETIME created, exited, kernel, user;
    const char* pszSince = "the process was created";
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        ULARGE_INTEGER u;
        u.LowPart = created.dwLowDateTime;
        u.HighPart = created.dwHighDateTime;
        CreatedMs = (double)u.QuadPart / 10000.0;
    } else {
        CreatedMs = NowMs();
        pszSince = "main was entered (no process times)";
    }
    const char* pszReport = argc > 1 ? argv[1] : "trace-report.txt";

    printf("report mode, time since %s:\n", pszSince);
    Mark("main entered");
    AppInstance = GetModuleHandleA(NULL);
    LoadAppStrings();
    Mark("strings loaded");
    bool bSerial = argc > 2 && strcmp(argv[2], "serial") == 0;
    EarlyReport early = {};
    if (!OpenReportFile(pszReport)) {
        printf("cannot write %s (error %lu)\n", pszReport, GetLastError());
        return 1;
    }
    Mark("report file opened");
    if (bSerial) {
        GetSystemMetrics(SM_CXSCREEN);
        Mark("screen metric asked");
    } else {
        StartReportEarly(&early);
        Mark("drives, Socket and display started");
    }
    for (int i = 0; InfoCategories[i] != NULL; i++) {
        WriteCategoryBlock(i, bSerial ? NULL : &early);
        char szStep[64];
        _snprintf(szStep, sizeof(szStep), "%s written", InfoCategories[i]);
        szStep[sizeof(szStep) - 1] = '\0';
        Mark(szStep);
    }
    BOOL bClosed = CloseReportFile();
    Mark(bClosed ? "report closed and in place" : "report FAILED");
    if (!bSerial) {
        WaitForReportEarly(&early);
        Mark("display start over");
    }

    // The same calls warm, one at a time, on this thread.
    printf("warm, one at a time:\n");
    char szRoot[] = "A:\\";
    DWORD dwDrives = GetLogicalDrives();
    for (int i = 0; i < 26; i++) {
        if (!(dwDrives & (1UL << i)))
            continue;
        szRoot[0] = (char)('A' + i);
        double t0 = NowMs();
        UINT uType = GetDriveTypeA(szRoot);
        double t1 = NowMs();
        char szLabel[MAX_PATH + 1], szFs[MAX_PATH + 1];
        DWORD dwSerial = 0, dwMax = 0, dwFlags = 0;
        GetVolumeInformationA(szRoot, szLabel, sizeof(szLabel), &dwSerial, &dwMax, &dwFlags, szFs,
                              sizeof(szFs));
        double t2 = NowMs();
        ULARGE_INTEGER a, b, c;
        GetDiskFreeSpaceExA(szRoot, &a, &b, &c);
        double t3 = NowMs();
        printf("  %s type %u: type %.2f, volume %.2f, free space %.2f ms\n", szRoot, uType,
               t1 - t0, t2 - t1, t3 - t2);
    }
    printf("  a thread started and joined        %7.2f ms\n", TimeMs([] {
               HANDLE h = CreateThread(NULL, 0, NoWork, NULL, 0, NULL);
               WaitForSingleObject(h, INFINITE);
               CloseHandle(h);
           }));
    // Each category on its own, its report file opened and put in place around it.
    for (int i = 0; InfoCategories[i] != NULL; i++) {
        double t0 = NowMs();
        if (!OpenReportFile(pszReport))
            return 1;
        ShowInformation(TRUE, NULL, InfoCategories[i]);
        CloseReportFile();
        printf("  %-34s %7.2f ms\n", InfoCategories[i], NowMs() - t0);
    }
    double t0 = NowMs();
    if (!OpenReportFile(pszReport))
        return 1;
    bClosed = CloseReportFile();
    printf("  an empty report file put in place  %7.2f ms%s\n", NowMs() - t0,
           bClosed ? "" : " (FAILED)");
    return 0;
}
