// Vextal_Thread: work handed to a thread of its own, or, where the system has no thread to
// give, done at once on the caller's: a slow answer is better than none.
#pragma once

#include <windows.h>

// Runs pfnRoutine(pParam) on a new thread; where none can be had, here, before returning.
// With phThread, the new thread's handle goes there for the caller to wait on and close (null
// when the routine ran here); without it, the thread is let go. TRUE when a thread took it.
BOOL StartThreadOrRunHere(LPTHREAD_START_ROUTINE pfnRoutine, LPVOID pParam,
                          HANDLE* phThread = NULL);
