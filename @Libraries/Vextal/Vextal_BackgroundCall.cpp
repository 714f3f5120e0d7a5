// Vextal_BackgroundCall: calls made on threads of their own, waited for together.
#include "Vextal_BackgroundCall.h"

struct BackgroundCall {
    LONG volatile lRefs;      // the caller, and the thread while it runs
    LONG volatile lAnswered;  // set once the routine has returned
    BackgroundRoutine pfnRoutine;
    HANDLE hThread;           // the caller's; null when the routine ran on the caller's thread
    DWORD dwStartTick;        // when it was started: its wait counts from then
};

// The record follows the header, aligned for any type it may hold.
#define RECORD_OFFSET ((sizeof(BackgroundCall) + 15) & ~(size_t)15)

static void DropReference(BackgroundCall* pCall)
{
    if (InterlockedDecrement(&pCall->lRefs) == 0)
        HeapFree(GetProcessHeap(), 0, pCall);
}

static void RunRoutine(BackgroundCall* pCall)
{
    pCall->pfnRoutine(BackgroundCallRecord(pCall));
    InterlockedExchange(&pCall->lAnswered, 1);
}

static DWORD WINAPI BackgroundThread(LPVOID pvCall)
{
    BackgroundCall* pCall = (BackgroundCall*)pvCall;
    RunRoutine(pCall);
    DropReference(pCall);
    return 0;
}

BackgroundCall* CreateBackgroundCall(BackgroundRoutine pfnRoutine, size_t cbRecord)
{
    if (cbRecord > (size_t)0x7FFFFFFF - RECORD_OFFSET)
        return NULL;
    BackgroundCall* pCall = (BackgroundCall*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                                       RECORD_OFFSET + cbRecord);
    if (pCall == NULL)
        return NULL;
    pCall->lRefs = 1;
    pCall->pfnRoutine = pfnRoutine;
    return pCall;
}

void* BackgroundCallRecord(BackgroundCall* pCall)
{
    return (char*)pCall + RECORD_OFFSET;
}

void StartBackgroundCall(BackgroundCall* pCall)
{
    InterlockedIncrement(&pCall->lRefs);
    pCall->dwStartTick = GetTickCount();
    DWORD dwThreadId;  // Windows 9x wants somewhere to put it
    pCall->hThread = CreateThread(NULL, 0, BackgroundThread, pCall, 0, &dwThreadId);
    if (pCall->hThread == NULL) {
        DropReference(pCall);
        RunRoutine(pCall);
    }
}

BOOL BackgroundCallAnswered(BackgroundCall* pCall)
{
    return InterlockedCompareExchange(&pCall->lAnswered, 0, 0) != 0;
}

// The thread inside WaitForBackgroundCalls, or 0.
static DWORD volatile dwWaitingThread;

BOOL InBackgroundWait()
{
    return dwWaitingThread != 0 && dwWaitingThread == GetCurrentThreadId();
}

static void WaitForCalls(BackgroundCall* const* ppCalls, int iCount, DWORD dwTimeoutMs)
{
    for (;;) {
        // The threads still running within their time, as many as one wait takes (one slot
        // is the message queue's); any that finishes, or the nearest end of a call's time,
        // wakes the wait, and the rest are gathered again.
        HANDLE hThreads[MAXIMUM_WAIT_OBJECTS - 1];
        DWORD dwThreads = 0;
        DWORD dwWaitMs = 0;
        DWORD dwNow = GetTickCount();
        for (int i = 0; i < iCount && dwThreads < MAXIMUM_WAIT_OBJECTS - 1; i++) {
            BackgroundCall* pCall = ppCalls[i];
            if (pCall == NULL || pCall->hThread == NULL || BackgroundCallAnswered(pCall))
                continue;
            DWORD dwPassed = dwNow - pCall->dwStartTick;  // unsigned: right across the wrap
            if (dwPassed >= dwTimeoutMs)
                continue;
            if (dwThreads == 0 || dwTimeoutMs - dwPassed < dwWaitMs)
                dwWaitMs = dwTimeoutMs - dwPassed;
            hThreads[dwThreads++] = pCall->hThread;
        }
        if (dwThreads == 0)
            return;
        DWORD dwWoken = MsgWaitForMultipleObjects(dwThreads, hThreads, FALSE, dwWaitMs,
                                                  QS_SENDMESSAGE | QS_PAINT);
        if (dwWoken == WAIT_FAILED)
            return;
        if (dwWoken == WAIT_OBJECT_0 + dwThreads) {
            // Looking at the queue delivers the messages sent to this thread; of the posted
            // ones only paint is taken, so no click or key is handled before its turn.
            MSG msg;
            if (PeekMessageA(&msg, NULL, WM_PAINT, WM_PAINT, PM_REMOVE))
                DispatchMessageA(&msg);
        }
    }
}

void WaitForBackgroundCalls(BackgroundCall* const* ppCalls, int iCount, DWORD dwTimeoutMs)
{
    // A message handled during the wait may itself wait: the outer wait is still on after it.
    DWORD dwOuter = dwWaitingThread;
    dwWaitingThread = GetCurrentThreadId();
    WaitForCalls(ppCalls, iCount, dwTimeoutMs);
    dwWaitingThread = dwOuter;
}

void ReleaseBackgroundCall(BackgroundCall* pCall)
{
    if (pCall == NULL)
        return;
    if (pCall->hThread != NULL)
        CloseHandle(pCall->hThread);
    DropReference(pCall);
}
