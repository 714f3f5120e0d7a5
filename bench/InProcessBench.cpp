// In-process benchmarks: the cost of each category shown in a list box, of the whole report
// written to a file, and of adding lines to the report pane below and at its item cap.
// Medians over repeated runs, timed with QueryPerformanceCounter.
#include "Report.h"
#include "Vextal_ListBox.h"

#include <windows.h>

#include <algorithm>
#include <stdio.h>
#include <vector>

static double NowMs()
{
    static LARGE_INTEGER frequency;
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

static double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
}

int main(int argc, char** argv)
{
    int iRounds = argc > 1 ? atoi(argv[1]) : 15;
    const char* pszReport = argc > 2 ? argv[2] : "bench-report.txt";
    bool bAllMet = true;

    HWND hParent = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400,
                                   NULL, NULL, GetModuleHandleA(NULL), NULL);
    HWND hList = CreateWindowExA(0, "LISTBOX", "",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOSEL |
                                     LBS_DISABLENOSCROLL | LBS_NOINTEGRALHEIGHT |
                                     LBS_USETABSTOPS | LBS_SORT | LBS_NOTIFY,
                                 0, 0, 500, 350, hParent, NULL, GetModuleHandleA(NULL), NULL);
    if (hList == NULL) {
        printf("cannot create the list box (error %lu): is DISPLAY set?\n", GetLastError());
        return 2;
    }

    printf("category shown in the report pane (median of %d, goal < 20 ms):\n", iRounds);
    for (int c = 0; InfoCategories[c] != NULL; c++) {
        std::vector<double> samples;
        for (int r = 0; r < iRounds; r++) {
            double t0 = NowMs();
            ShowInformation(FALSE, hList, InfoCategories[c]);
            samples.push_back(NowMs() - t0);
        }
        double m = Median(samples);
        bool bMet = m < 20.0;
        bAllMet = bAllMet && bMet;
        printf("  %-14s %8.2f ms  %s\n", InfoCategories[c], m, bMet ? "met" : "MISSED");
    }

    std::vector<double> samples;
    for (int r = 0; r < iRounds; r++) {
        double t0 = NowMs();
        SaveInformation(pszReport);
        samples.push_back(NowMs() - t0);
    }
    double m = Median(samples);
    bAllMet = bAllMet && m < 30.0;
    printf("whole report written to a file (median of %d, goal < 30 ms): %.2f ms  %s\n", iRounds,
           m, m < 30.0 ? "met" : "MISSED");

    // The same report as report mode writes it: the drives, Socket and the display started
    // first, so that they answer while the categories before them are gathered.
    samples.clear();
    for (int r = 0; r < iRounds; r++) {
        double t0 = NowMs();
        SaveReportEarly(pszReport);
        samples.push_back(NowMs() - t0);
    }
    m = Median(samples);
    bAllMet = bAllMet && m < 30.0;
    printf("whole report as report mode writes it, drives, Socket and display started first "
           "(median of %d, goal < 30 ms): %.2f ms  %s\n",
           iRounds, m, m < 30.0 ? "met" : "MISSED");

    // Growth: 100,000 lines into the pane; the cost per line once the cap is reached against
    // the cost per line below it.
    ClearListBox(hList);
    const int iLines = 100000;
    double tStart = NowMs(), tCap = 0;
    for (int i = 0; i < iLines; i++) {
        if (i == LISTBOX_ITEM_CAP)
            tCap = NowMs();
        char szLine[64];
        snprintf(szLine, sizeof(szLine), "\t line %d of the growth benchmark", i);
        AddListBoxItem(hList, szLine, -1);
    }
    double tEnd = NowMs();
    double dBelow = (tCap - tStart) / LISTBOX_ITEM_CAP * 1000.0;
    double dAtCap = (tEnd - tCap) / (iLines - LISTBOX_ITEM_CAP) * 1000.0;
    int iCount = (int)SendMessageA(hList, LB_GETCOUNT, 0, 0);
    bool bGrowthMet = dAtCap <= 2.0 * dBelow && iCount == LISTBOX_ITEM_CAP;
    bAllMet = bAllMet && bGrowthMet;
    printf("growth: %.2f us per line below the cap, %.2f us per line at the cap (ratio %.2f, "
           "goal <= 2); %d items at the end (goal %d)  %s\n",
           dBelow, dAtCap, dAtCap / dBelow, iCount, LISTBOX_ITEM_CAP,
           bGrowthMet ? "met" : "MISSED");

    DestroyWindow(hParent);
    return bAllMet ? 0 : 1;
}
