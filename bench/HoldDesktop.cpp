// Keeps Wine's desktop process alive during the start-up benchmark: while no GUI program runs,
// Wine ends the desktop, and the next program to load user32 pays for starting it again (on
// Windows the desktop is always there). A hidden window and a message loop, until killed.
#include <windows.h>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    if (CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 0, 0, NULL, NULL, hInstance, NULL) == NULL)
        return 1;
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
