// Vextal_BackgroundCall: calls made in line on one thread, or on threads of their own, waited
// for together.
#include "Vextal_BackgroundCall.h"
#include "Vextal_Lock.h"
#include "Vextal_Thread.h"

// Where a call is: in line, taken (by the line's thread or a thread of its own), answered.
enum CallState { CALL_IN_LINE, CALL_TAKEN, CALL_ANSWERED };

struct BackgroundCall {
    LONG volatile lRefs;   // the caller, the line while the call is in it, a thread running it
    LONG volatile lState;  // a CallState
    BackgroundRoutine pfnRoutine;
    HANDLE hAnswered;      // set when the routine has returned; closed with the record
    DWORD dwStartTick;     // when it was started: its wait counts from then
    BackgroundCall* pNext; // the next call in line
};

// The record follows the header, aligned for any type it may hold.
#define RECORD_OFFSET ((sizeof(BackgroundCall) + 15) & ~(size_t)15)

static void DropReference(BackgroundCall* pCall)
{
    if (InterlockedDecrement(&pCall->lRefs) == 0) {
        // Only now: whoever answers last still sets the event after its caller let go.
        if (pCall->hAnswered != NULL)
            CloseHandle(pCall->hAnswered);
        HeapFree(GetProcessHeap(), 0, pCall);
    }
}

// Only one of the line's thread and a waiting caller takes a call from the line.
static bool TakeFromLine(BackgroundCall* pCall)
{
    return InterlockedCompareExchange(&pCall->lState, CALL_TAKEN, CALL_IN_LINE) == CALL_IN_LINE;
}

static void RunRoutine(BackgroundCall* pCall)
{
    pCall->pfnRoutine(BackgroundCallRecord(pCall));
    InterlockedExchange(&pCall->lState, CALL_ANSWERED);
    if (pCall->hAnswered != NULL)
        SetEvent(pCall->hAnswered);
}

// The line: calls in the order they were started, each holding a reference, and whether its
// thread is running. Its lock is held only to add or remove a call, never while one runs.
struct CallLine {
    Lock lock;
    BackgroundCall* pHead;
    BackgroundCall* pTail;
    bool bThreadRunning;
    DWORD dwMovedTick;  // when the line's thread was started or last took a call
};
static CallLine Line;

// How long a line that has not moved is waited for before its calls are given threads of
// their own: far longer than a call that answers at once takes, or than a new thread may
// wait under Wine while another one loads a library, far shorter than a call's time.
#define LINE_PATIENCE_MS 100

static DWORD WINAPI LineThread(LPVOID)
{
    for (;;) {
        Line.lock.Enter();
        BackgroundCall* pCall = Line.pHead;
        if (pCall == NULL) {
            Line.bThreadRunning = false;
            Line.lock.Leave();
            return 0;
        }
        Line.pHead = pCall->pNext;
        if (Line.pHead == NULL)
            Line.pTail = NULL;
        Line.dwMovedTick = GetTickCount();
        Line.lock.Leave();
        // A call its caller has already taken out of the line runs on its own thread.
        if (TakeFromLine(pCall))
            RunRoutine(pCall);
        DropReference(pCall);
    }
}

// A call's own thread, for one taken out of the line (or, with no thread to be had, its
// caller's).
static DWORD WINAPI OwnThread(LPVOID pvCall)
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
    pCall->lState = CALL_TAKEN;  // not in line until it is started
    pCall->pfnRoutine = pfnRoutine;
    return pCall;
}

void* BackgroundCallRecord(BackgroundCall* pCall)
{
    return (char*)pCall + RECORD_OFFSET;
}

void StartBackgroundCall(BackgroundCall* pCall)
{
    pCall->dwStartTick = GetTickCount();
    pCall->hAnswered = CreateEventA(NULL, TRUE, FALSE, NULL);
    if (pCall->hAnswered == NULL) {
        RunRoutine(pCall);
        return;
    }
    pCall->lState = CALL_IN_LINE;
    InterlockedIncrement(&pCall->lRefs);
    Line.lock.Enter();
    if (Line.pTail != NULL)
        Line.pTail->pNext = pCall;
    else
        Line.pHead = pCall;
    Line.pTail = pCall;
    bool bStartThread = !Line.bThreadRunning;
    Line.bThreadRunning = true;
    if (bStartThread)
        Line.dwMovedTick = pCall->dwStartTick;
    Line.lock.Leave();
    if (!bStartThread)
        return;
    DWORD dwThreadId;  // Windows 9x wants somewhere to put it
    HANDLE hThread = CreateThread(NULL, 0, LineThread, NULL, 0, &dwThreadId);
    if (hThread != NULL) {
        CloseHandle(hThread);
        return;
    }
    // No thread for the line: the calls wait in it until their caller takes them out, and
    // the next start tries again.
    Line.lock.Enter();
    Line.bThreadRunning = false;
    Line.lock.Leave();
}

// Gives a call still in line a thread of its own, or runs it here when none can be had.
static void TakeOutOfLine(BackgroundCall* pCall)
{
    if (!TakeFromLine(pCall))
        return;
    InterlockedIncrement(&pCall->lRefs);
    StartThreadOrRunHere(OwnThread, pCall);
}

BOOL BackgroundCallAnswered(BackgroundCall* pCall)
{
    return InterlockedCompareExchange(&pCall->lState, 0, 0) == CALL_ANSWERED;
}

// How long the line may still be waited for before the calls in it are taken out: 0 when it
// has not moved for its patience, or has no thread.
static DWORD LinePatienceLeft(DWORD dwNow)
{
    Line.lock.Enter();
    DWORD dwPassed = dwNow - Line.dwMovedTick;
    bool bMoving = Line.bThreadRunning && dwPassed < LINE_PATIENCE_MS;
    Line.lock.Leave();
    return bMoving ? LINE_PATIENCE_MS - dwPassed : 0;
}

static bool InLine(BackgroundCall* pCall)
{
    return InterlockedCompareExchange(&pCall->lState, 0, 0) == CALL_IN_LINE;
}

static void TakeAllOutOfLine(BackgroundCall* const* ppCalls, int iCount)
{
    for (int i = 0; i < iCount; i++) {
        if (ppCalls[i] != NULL)
            TakeOutOfLine(ppCalls[i]);
    }
}

void WaitForBackgroundCalls(BackgroundCall* const* ppCalls, int iCount, DWORD dwTimeoutMs)
{
    for (;;) {
        // The calls still out within their time, as many as one wait takes; any that answers,
        // the nearest end of a call's time, or the end of the line's patience while a call is
        // in it wakes the wait, and the rest are gathered again.
        HANDLE hEvents[MAXIMUM_WAIT_OBJECTS];
        DWORD dwEvents = 0;
        DWORD dwWaitMs = 0;
        DWORD dwNow = GetTickCount();
        DWORD dwPatienceMs = INFINITE;
        for (int i = 0; i < iCount && dwEvents < MAXIMUM_WAIT_OBJECTS; i++) {
            BackgroundCall* pCall = ppCalls[i];
            if (pCall == NULL || pCall->hAnswered == NULL || BackgroundCallAnswered(pCall))
                continue;
            DWORD dwPassed = dwNow - pCall->dwStartTick;  // unsigned: right across the wrap
            if (dwPassed >= dwTimeoutMs)
                continue;
            if (dwPatienceMs == INFINITE && InLine(pCall)) {
                dwPatienceMs = LinePatienceLeft(dwNow);
                if (dwPatienceMs == 0) {
                    // The line is held up, most likely by a call that does not come back.
                    TakeAllOutOfLine(ppCalls, iCount);
                    dwPatienceMs = INFINITE;
                }
            }
            if (dwEvents == 0 || dwTimeoutMs - dwPassed < dwWaitMs)
                dwWaitMs = dwTimeoutMs - dwPassed;
            hEvents[dwEvents++] = pCall->hAnswered;
        }
        if (dwEvents == 0)
            break;
        if (dwPatienceMs < dwWaitMs)
            dwWaitMs = dwPatienceMs;
        if (WaitForMultipleObjects(dwEvents, hEvents, FALSE, dwWaitMs) == WAIT_FAILED)
            break;
    }
    // Calls whose time is over but that are still in line get threads too: each answers in the
    // end, and a caller that keeps one can ask it again then.
    TakeAllOutOfLine(ppCalls, iCount);
}

void ReleaseBackgroundCall(BackgroundCall* pCall)
{
    if (pCall == NULL)
        return;
    DropReference(pCall);
}
