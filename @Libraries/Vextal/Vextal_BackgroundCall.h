// Vextal_BackgroundCall: calls that may not come back in good time (a volume on a server that
// has gone away keeps its caller waiting for the network's timeout) made away from the
// caller's thread. The caller starts them all, waits once for all of them together, and takes
// the answers that came; a call still running then is left behind and frees its own memory
// when it ends.
//
// Started calls wait in line for one thread that makes them in turn: most answer at once, and
// a thread is dear to start where the system makes it so (under Wine, about a millisecond and
// the loader's lock). A call still in line when its caller comes to wait for it is taken out
// of the line and given a thread of its own there and then, so a call that does not come back
// holds up no other call beyond that wait.
//
// Each call works on a record of the caller's shape that lives on the heap and belongs to the
// call and the caller together: whichever lets go last frees it, so a late answer never
// writes into memory that is no longer its record.
#pragma once

#include <windows.h>

// The work of one call: reads its question from the record and writes its answer there.
typedef void (*BackgroundRoutine)(void* pRecord);

struct BackgroundCall;

// A call of pfnRoutine on a zero-filled record of cbRecord bytes; null when there is no memory.
BackgroundCall* CreateBackgroundCall(BackgroundRoutine pfnRoutine, size_t cbRecord);

// The call's record: fill in the question before the start; after it, read only what the
// routine has said it is done with (BackgroundCallAnswered, or the routine's own marks).
void* BackgroundCallRecord(BackgroundCall* pCall);

// Starts the routine: puts it in line for the thread that makes started calls in turn (that
// thread is started with the line's first call and ends when the line is empty). When nothing
// can be had to wait for the answer with, the routine runs here and now: a slow answer is
// better than a false "cannot be read".
void StartBackgroundCall(BackgroundCall* pCall);

// Waits until every call has answered or dwTimeoutMs have passed since it was started: calls
// started together share one deadline, however many do not answer, and a call started early
// has used part of its time before the wait began. A call of the list still in line first gets
// a thread of its own (or, with none to be had, runs here), even one whose time is over, so
// that it answers in the end. The wait handles no messages: a window's thread does not wait
// here, it hands the work that waits to a thread of its own. Null entries are skipped.
void WaitForBackgroundCalls(BackgroundCall* const* ppCalls, int iCount, DWORD dwTimeoutMs);

// TRUE once the routine has returned; the record then holds its whole answer.
BOOL BackgroundCallAnswered(BackgroundCall* pCall);

// The caller lets go of the call; it must not touch the record afterwards. A call that is
// still running keeps its record until it ends. Null is ignored.
void ReleaseBackgroundCall(BackgroundCall* pCall);
