// Corvale: the program's entry and its two run modes.
#include "App.h"
#include "CommandLine.h"
#include "MainWindow.h"
#include "Report.h"
#include "resource.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd)
{
    (void)hPrevInstance;
    (void)nShowCmd;
    // The runtime's lpCmdLine does not follow our rules for quotes and control characters,
    // so the text is taken from the full command line instead.
    (void)lpCmdLine;
    const char* pszText = GetCommandLineText();

    AppInstance = hInstance;
    LoadAppStrings();

    if (pszText[0] != '\0') {
        // The drives and the host lookups are asked first: their answers come while the
        // other categories are gathered, and Disk and Socket write them in their turn.
        StartReportEarly();
        // The screen metric that Miscellaneous reads, asked now: under Wine the first one
        // starts the display driver, tens of milliseconds of the start-up, which then pass
        // while the drives and the lookups answer instead of after them. On Windows it costs
        // nothing.
        GetSystemMetrics(SM_CXSCREEN);
        return SaveInformation(pszText) ? 0 : 1;
    }

    DialogBoxParamA(hInstance, MAKEINTRESOURCEA(IDD_MAIN), NULL, MainDialogProc, 0);
    return 0;
}
