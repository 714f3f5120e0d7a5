// Keeps Wine's desktop process alive: while no GUI program runs, Wine ends the desktop, and the
// next program to load user32 starts it again. That costs the start-up benchmark a desktop
// start per run, and in the tests the desktop so started keeps the standard error of the test
// that started it (a Wine process inherits its parent's), so CTest waits on that test's output
// until the desktop ends. A hidden window and a message loop, until killed.
// Usage: HoldDesktop.exe [READY-FILE]   (the file is made once the window, and so the desktop,
// exists)
#include <windows.h>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR pszCmdLine, int)
{
    if (CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 0, 0, NULL, NULL, hInstance, NULL) == NULL)
        return 1;
    if (pszCmdLine != NULL && pszCmdLine[0] != '\0') {
        HANDLE hReady = CreateFileA(pszCmdLine, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, NULL);
        if (hReady == INVALID_HANDLE_VALUE)
            return 1;
        CloseHandle(hReady);
    }
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
