// The floor for the start-up benchmark: a Win32 GUI program that loads user32 and asks one
// system metric, built with the same toolchain and options as Corvale.exe. Every GUI program
// pays this much to start; under Wine it is most of what report mode costs.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return GetSystemMetrics(SM_CXSCREEN) > 0 ? 0 : 1;
}
