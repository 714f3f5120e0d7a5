// Corvale: the program's entry and its two run modes.
#include "App.h"
#include "CommandLine.h"
#include "MainWindow.h"
#include "Report.h"
#include "Vextal_Manifest.h"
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
        // Once the file is open, the drives, the host lookups and the display driver are
        // started first: they answer while the other categories are gathered, and Disk,
        // Socket and Miscellaneous write in their turn.
        return SaveReportEarly(pszText) ? 0 : 1;
    }

    // The window's controls are the common controls 6, which its own manifest asks for: the
    // process's manifest leaves them out, so that report mode never looks for them.
    ManifestScope windowManifest;
    EnterManifest(hInstance, MAKEINTRESOURCEA(IDR_WINDOWMANIFEST), &windowManifest);
    DialogBoxParamA(hInstance, MAKEINTRESOURCEA(IDD_MAIN), NULL, MainDialogProc, 0);
    LeaveManifest(&windowManifest);
    return 0;
}
