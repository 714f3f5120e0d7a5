// Vextal_BackgroundCall: calls made on threads of their own, waited for together.
#include "Vextal_BackgroundCall.h"

struct BackgroundCall {
    LONG volatile lRefs;      // the caller, and the thread while it runs
    LONG volatile lAnswered;  // set once the routine has returned
    BackgroundRoutine pfnRoutine;
    HANDLE hThread;           // the caller's; null when the routine ran on the caller's thread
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
    DWORD dwStart = GetTickCount();
    for (;;) {
        // The threads still running, as many as one wait takes (one slot is the message
        // queue's); any that finishes wakes the wait, and the rest are gathered again.
        HANDLE hThreads[MAXIMUM_WAIT_OBJECTS - 1];
        DWORD dwThreads = 0;
        for (int i = 0; i < iCount && dwThreads < MAXIMUM_WAIT_OBJECTS - 1; i++) {
            if (ppCalls[i] != NULL && ppCalls[i]->hThread != NULL &&
                !BackgroundCallAnswered(ppCalls[i]))
                hThreads[dwThreads++] = ppCalls[i]->hThread;
        }
        DWORD dwPassed = GetTickCount() - dwStart;  // unsigned: right across the wrap
        if (dwThreads == 0 || dwPassed >= dwTimeoutMs)
            return;
        DWORD dwWoken = MsgWaitForMultipleObjects(dwThreads, hThreads, FALSE,
                                                  dwTimeoutMs - dwPassed,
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
