// The floor that counts for report mode: what any program answering the Socket category must
// do on top of MetricProgram. It loads user32 and asks one metric, starts Windows Sockets 1.1,
// looks up "localhost", then its own host name, and cleans up. Built like Corvale.exe.
#include <winsock2.h>
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (GetSystemMetrics(SM_CXSCREEN) <= 0)
        return 1;
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return 1;
    int iResult = gethostbyname("localhost") != NULL ? 0 : 1;
    char szHost[256];
    if (gethostname(szHost, sizeof(szHost)) != 0 || gethostbyname(szHost) == NULL)
        iResult = 1;
    WSACleanup();
    return iResult;
}
