// The main window's gathers: each request of the window (a category, the whole report for a
// save or a copy) runs on a thread of its own, and its result comes back to the window as a
// message. The window's thread only starts them and takes what they hand back.
#pragma once

#include "Report.h"

#include <windows.h>

// The message that brings a gather back: lParam is its WindowGather.
#define WM_GATHERED (WM_APP + 1)

enum GatherKind {
    GATHER_CATEGORY,  // szName's lines, as the pane shows them
    GATHER_SAVE,      // the whole report into the file szPath: outcome
    GATHER_COPY,      // the whole report's lines, for the clipboard
};

struct WindowGather {
    GatherKind kind;
    LONG lTicket;                     // which request of the window it answers
    char szName[CATEGORY_TEXT_SIZE];  // GATHER_CATEGORY
    char szPath[MAX_PATH];            // GATHER_SAVE
    GatheredLines lines;              // GATHER_CATEGORY, GATHER_COPY; whole or not, said there
    SaveOutcome outcome;              // GATHER_SAVE
    HWND hNotify;
};

// A zero-filled gather of the kind, or null when there is no memory.
WindowGather* NewWindowGather(GatherKind kind);

// Runs the gather on a thread of its own (StartThreadOrRunHere: where none can be had, here
// and now, on the window's thread) and posts it to hNotify as WM_GATHERED; hNotify takes the
// gathers from then until StopWindowGathers. With phThread, the thread's handle goes there
// (null when it ran here), for the caller to wait on and close.
//
// Who frees the gather:
// - the window, once it has taken WM_GATHERED (FreeWindowGather);
// - the gather's thread, when the window no longer takes gathers or the post fails;
// - StopWindowGathers, for gathers already posted but not yet taken when the window goes.
void StartWindowGather(WindowGather* pGather, HWND hNotify, HANDLE* phThread = NULL);

// hNotify takes no more gathers: one still running frees itself when done, and those waiting
// in hNotify's queue are taken out and freed here. Called on hNotify's thread before it goes.
void StopWindowGathers(HWND hNotify);

void FreeWindowGather(WindowGather* pGather);
