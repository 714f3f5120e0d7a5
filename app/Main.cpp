// Corvale: the program's entry and its two run modes.
#include "App.h"
#include "CommandLine.h"
#include "MainWindow.h"
#include "Report.h"
#include "Vextal_Manifest.h"
#include "resource.h"

// What "Corvale.exe /?" shows: the command line, the exit codes, where to read more.
static const char UsageText[] =
    "Reports facts about this Windows machine.\n"
    "\n"
    "Corvale.exe\n"
    "      opens the window.\n"
    "Corvale.exe FILE\n"
    "      writes the whole report to FILE and ends, showing nothing;\n"
    "      all that follows the program's name is the file's name.\n"
    "\n"
    "Exit codes:\n"
    "      0   the report is in the file, or the window was closed\n"
    "      1   the report could not be written to the file\n"
    "\n"
    "More in README.md, beside the source at " CORVALE_WEB_ADDRESS;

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

    if (IsUsageRequest(pszText)) {
        MessageBoxA(NULL, UsageText, AppName, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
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
    // Gathers the window let go may still be inside a library's start-up (the sockets layer,
    // the display driver). An ordinary exit cuts them off there and then runs every library's
    // end, which under Wine can wait for ever on a lock such a thread held. The window has
    // told all it had to tell and leaves nothing to tidy: the process ends here, at once.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
