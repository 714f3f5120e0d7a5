// The main window's gathers, each on a thread of its own, posted back when done.
#include "WindowGather.h"
#include "Vextal_Lock.h"
#include "Vextal_Thread.h"

// The window that takes gathers back, and the lock that keeps a post from crossing its going:
// a gather is posted only while its window takes them, so none is posted after the window
// has emptied its queue.
static Lock PostLock;
static HWND TakingWindow;

static void RunWindowGather(WindowGather* p)
{
    switch (p->kind) {
    case GATHER_CATEGORY:
        GatherCategory(&p->lines, p->szName);
        break;
    case GATHER_COPY:
        GatherReport(&p->lines, NULL);
        break;
    case GATHER_SAVE:
        // Gathered before the file is opened: a window closed during the gather leaves no
        // half-made file behind.
        GatherReport(&p->lines, NULL);
        p->outcome = WriteReportLines(p->szPath, &p->lines);
        FreeGatheredLines(&p->lines);
        break;
    }
}

static void PostGathered(WindowGather* p)
{
    LockScope scope(PostLock);
    if (p->hNotify != TakingWindow || !PostMessageA(p->hNotify, WM_GATHERED, 0, (LPARAM)p))
        FreeWindowGather(p);  // the window is gone
}

static DWORD WINAPI WindowGatherThread(LPVOID pv)
{
    WindowGather* p = (WindowGather*)pv;
    RunWindowGather(p);
    PostGathered(p);
    return 0;
}

WindowGather* NewWindowGather(GatherKind kind)
{
    WindowGather* p =
        (WindowGather*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(WindowGather));
    if (p != NULL)
        p->kind = kind;
    return p;
}

void StartWindowGather(WindowGather* pGather, HWND hNotify, HANDLE* phThread)
{
    pGather->hNotify = hNotify;
    PostLock.Enter();
    TakingWindow = hNotify;
    PostLock.Leave();
    StartThreadOrRunHere(WindowGatherThread, pGather, phThread);
}

void StopWindowGathers(HWND hNotify)
{
    PostLock.Enter();
    if (TakingWindow == hNotify)
        TakingWindow = NULL;
    PostLock.Leave();
    MSG msg;
    while (PeekMessageA(&msg, hNotify, WM_GATHERED, WM_GATHERED, PM_REMOVE))
        FreeWindowGather((WindowGather*)msg.lParam);
}

void FreeWindowGather(WindowGather* pGather)
{
    if (pGather == NULL)
        return;
    FreeGatheredLines(&pGather->lines);
    HeapFree(GetProcessHeap(), 0, pGather);
}
