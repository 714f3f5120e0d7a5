// Background calls: quick calls share the line's one thread; a call that does not come back
// holds up the calls behind it only until their caller waits, and never past their time.
#include "Vextal_BackgroundCall.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One call's question (an event to wait for first, or none) and its answer.
struct Probe {
    HANDLE hHold;  // the call waits for it, as a volume on a server that went away would
    DWORD dwThreadId;
    DWORD dwAnsweredTick;
};

void RunProbe(void* pRecord)
{
    Probe* p = (Probe*)pRecord;
    if (p->hHold != NULL)
        WaitForSingleObject(p->hHold, INFINITE);
    p->dwThreadId = GetCurrentThreadId();
    p->dwAnsweredTick = GetTickCount();
}

// Calls started together, each held by hHold where that is given.
struct Calls {
    std::vector<BackgroundCall*> calls;

    explicit Calls(const std::vector<HANDLE>& holds)
    {
        for (HANDLE hHold : holds) {
            BackgroundCall* pCall = CreateBackgroundCall(RunProbe, sizeof(Probe));
            EXPECT_NE(nullptr, pCall);
            ((Probe*)BackgroundCallRecord(pCall))->hHold = hHold;
            calls.push_back(pCall);
        }
        for (BackgroundCall* pCall : calls)
            StartBackgroundCall(pCall);
    }
    ~Calls()
    {
        for (BackgroundCall* pCall : calls)
            ReleaseBackgroundCall(pCall);
    }
    const Probe& operator[](size_t i) { return *(const Probe*)BackgroundCallRecord(calls[i]); }
    bool Answered(size_t i) { return BackgroundCallAnswered(calls[i]) != FALSE; }
    DWORD Wait(DWORD dwTimeoutMs)
    {
        DWORD dwStart = GetTickCount();
        WaitForBackgroundCalls(calls.data(), (int)calls.size(), dwTimeoutMs);
        return GetTickCount() - dwStart;
    }
    // Polls for an answer that comes after the wait, for up to five seconds.
    bool AnswersLater(size_t i)
    {
        for (int n = 0; n < 500 && !Answered(i); n++)
            Sleep(10);
        return Answered(i);
    }
};

// An event that holds a call until it is set; set and closed at the end of the test.
struct Hold {
    HANDLE h = CreateEventA(NULL, TRUE, FALSE, NULL);
    ~Hold()
    {
        SetEvent(h);
        Sleep(50);  // the released calls end before their events go
        CloseHandle(h);
    }
};

}  // namespace

TEST(BackgroundCalls, QuickCallsShareTheLinesOneThread)
{
    // Not waited for until they have answered: a waiting caller gives calls threads of their
    // own when the line does not move, which on a slow machine may be before it begins.
    Calls quick(std::vector<HANDLE>(6, (HANDLE)NULL));
    for (size_t i = 0; i < quick.calls.size(); i++)
        ASSERT_TRUE(quick.AnswersLater(i)) << i;
    for (size_t i = 0; i < quick.calls.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_NE(GetCurrentThreadId(), quick[i].dwThreadId) << "ran on the caller's thread";
        EXPECT_EQ(quick[0].dwThreadId, quick[i].dwThreadId) << "a thread of its own";
    }
}

TEST(BackgroundCalls, CallsBehindOneThatHangsAnswerWithinTheWait)
{
    Hold hold;
    Calls calls({hold.h, NULL, NULL});
    DWORD dwStart = GetTickCount();
    DWORD dwTook = calls.Wait(1500);

    EXPECT_FALSE(calls.Answered(0));
    EXPECT_GE(dwTook + 50, 1500u) << "gave up on the held call before its time";
    EXPECT_LT(dwTook, 1500u + 1000) << "waited past the held call's time";
    for (size_t i : {1, 2}) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(calls.Answered(i)) << "stuck behind the held call";
        EXPECT_LT(calls[i].dwAnsweredTick - dwStart, 1000u) << "answered only at the end";
    }
    EXPECT_NE(calls[1].dwThreadId, calls[2].dwThreadId)
        << "the calls taken out of the line share a thread: one held call would hold both";
}

TEST(BackgroundCalls, TimeCountsFromTheStartNotFromWhenTheCallLeavesTheLine)
{
    // Two calls that never come back, the second in line behind the first: waited for late,
    // both are given up when their time since the start is over, not a whole time later.
    Hold hold;
    Calls calls({hold.h, hold.h});
    Sleep(300);
    DWORD dwTook = calls.Wait(600);
    EXPECT_FALSE(calls.Answered(0));
    EXPECT_FALSE(calls.Answered(1));
    EXPECT_LT(dwTook, 600u - 300 + 250) << "the wait counted from when it began";
}

TEST(BackgroundCalls, ACallStillInLineWhenItsTimeIsOverAnswersInTheEnd)
{
    // The wait ends before the line has been given up on; the call behind the held one still
    // answers while that one is held, so that a caller that kept it can ask again.
    Hold hold;
    Calls calls({hold.h, NULL});
    calls.Wait(20);
    EXPECT_TRUE(calls.AnswersLater(1)) << "left in line behind a call that never comes back";
    EXPECT_FALSE(calls.Answered(0));
}

namespace {

// A call that starts two more from its own routine, as report mode's first call in line
// starts the drives' calls and Socket's.
struct Starter {
    BackgroundCall* pInner[2];
    DWORD dwThreadId;
};

void StartInnerCalls(void* pRecord)
{
    Starter* s = (Starter*)pRecord;
    s->dwThreadId = GetCurrentThreadId();
    for (BackgroundCall*& pInner : s->pInner) {
        pInner = CreateBackgroundCall(RunProbe, sizeof(Probe));
        if (pInner != NULL)
            StartBackgroundCall(pInner);
    }
}

}  // namespace

TEST(BackgroundCalls, CallsStartedFromACallRunAfterItOnTheLinesThread)
{
    BackgroundCall* pStarter = CreateBackgroundCall(StartInnerCalls, sizeof(Starter));
    ASSERT_NE(nullptr, pStarter);
    StartBackgroundCall(pStarter);
    WaitForBackgroundCalls(&pStarter, 1, 5000);
    ASSERT_TRUE(BackgroundCallAnswered(pStarter)) << "the starting call never answered";
    const Starter& s = *(const Starter*)BackgroundCallRecord(pStarter);
    ASSERT_NE(nullptr, s.pInner[0]);
    ASSERT_NE(nullptr, s.pInner[1]);
    // Polled, not waited for: a waiting caller would give calls still in line threads of
    // their own once the line does not move.
    for (int n = 0; n < 500 && !(BackgroundCallAnswered(s.pInner[0]) &&
                                 BackgroundCallAnswered(s.pInner[1]));
         n++)
        Sleep(10);
    for (BackgroundCall* pInner : s.pInner) {
        ASSERT_TRUE(BackgroundCallAnswered(pInner)) << "a call started from the line never ran";
        const Probe& p = *(const Probe*)BackgroundCallRecord(pInner);
        EXPECT_EQ(s.dwThreadId, p.dwThreadId) << "not made by the line's thread";
        EXPECT_NE(GetCurrentThreadId(), p.dwThreadId);
    }
    EXPECT_LE(((const Probe*)BackgroundCallRecord(s.pInner[0]))->dwAnsweredTick,
              ((const Probe*)BackgroundCallRecord(s.pInner[1]))->dwAnsweredTick);
    for (BackgroundCall* pInner : s.pInner)
        ReleaseBackgroundCall(pInner);
    ReleaseBackgroundCall(pStarter);
}
