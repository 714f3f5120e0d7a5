// Vextal_Thread: a thread for the work, or the caller's own.
#include "Vextal_Thread.h"

BOOL StartThreadOrRunHere(LPTHREAD_START_ROUTINE pfnRoutine, LPVOID pParam, HANDLE* phThread)
{
    DWORD dwThreadId;  // Windows 9x wants somewhere to put it
    HANDLE hThread = CreateThread(NULL, 0, pfnRoutine, pParam, 0, &dwThreadId);
    if (phThread != NULL)
        *phThread = hThread;
    if (hThread != NULL) {
        if (phThread == NULL)
            CloseHandle(hThread);
        return TRUE;
    }
    pfnRoutine(pParam);
    return FALSE;
}
