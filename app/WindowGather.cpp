// The main window's gathers, each on a thread of its own, posted back when done.
#include "WindowGather.h"

static void RunWindowGather(WindowGather* p)
{
    switch (p->kind) {
    case GATHER_CATEGORY:
        p->bWhole = GatherCategory(&p->lines, p->szName);
        break;
    case GATHER_COPY:
        p->bWhole = GatherReport(&p->lines, NULL);
        break;
    case GATHER_SAVE:
        // Gathered before the file is opened: a window closed during the gather leaves no
        // half-made file behind.
        p->bWhole = GatherReport(&p->lines, NULL);
        p->outcome = WriteReportLines(p->szPath, &p->lines);
        FreeGatheredLines(&p->lines);
        break;
    }
}

static void PostGathered(WindowGather* p)
{
    if (!PostMessageA(p->hNotify, WM_GATHERED, 0, (LPARAM)p))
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

void StartWindowGather(WindowGather* pGather, HWND hNotify)
{
    pGather->hNotify = hNotify;
    DWORD dwThreadId;  // Windows 9x wants somewhere to put it
    HANDLE hThread = CreateThread(NULL, 0, WindowGatherThread, pGather, 0, &dwThreadId);
    if (hThread != NULL) {
        CloseHandle(hThread);
        return;
    }
    // No thread to be had: a slow answer is better than none.
    RunWindowGather(pGather);
    PostGathered(pGather);
}

void FreeWindowGather(WindowGather* pGather)
{
    if (pGather == NULL)
        return;
    FreeGatheredLines(&pGather->lines);
    HeapFree(GetProcessHeap(), 0, pGather);
}
