// The floor for the start-up benchmark: a Win32 GUI program that does nothing, built with the
// same toolchain and options as Corvale.exe.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
