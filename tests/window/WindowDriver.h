// Driving windows the way a user does: finding dialogs and message boxes, pressing their
// buttons, real mouse and keyboard input, and reading what they show. Shared by the window
// test programs.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// How long a wait for something that must happen may take: 10 s, stretched by the time scale
// (the emulator, a loaded machine). A window of the common dialogs, for one, can take longer
// than 10 s to come up the first time in a process on the emulator.
DWORD DefaultWaitMs();

// Polls until pred() holds or the timeout passes; pumps this thread's messages meanwhile so
// that windows of this thread keep working. Returns pred()'s last answer.
bool WaitUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs = DefaultWaitMs());

// Runs this thread's messages (dialog keys included) for a while.
void PumpMessages(DWORD dwMs);

// A visible top-level window of the thread (0: of any thread of this process) whose class
// and title match (null: any), other than hExcept; null when none appears in time.
HWND WaitForTopWindow(DWORD dwThreadId, const char* pszClass, const char* pszTitle,
                      HWND hExcept = NULL, DWORD dwTimeoutMs = DefaultWaitMs());

// Same-process window text.
std::string WindowText(HWND hWnd);

// What a message box shows.
struct MessageBoxSeen {
    std::string text;
    HICON hIcon;                 // the icon shown (compare with LoadIcon(NULL, IDI_...))
    std::vector<int> buttons;    // ids of its buttons (IDOK, IDYES, IDNO, ...)
};
MessageBoxSeen ReadMessageBox(HWND hBox);

// What the common open or save dialog (Explorer style) shows.
struct FileDialogSeen {
    std::string title;
    std::string folder;
    std::string fileName;
    std::vector<std::string> types;
    int iTypeSelected = -1;
    HWND hOwner = NULL;
};
FileDialogSeen ReadFileDialog(HWND hDlg);
// Types a name into the common dialog's file name box and presses Save (or Open).
void ChooseFileName(HWND hDlg, const std::string& name);

// Presses a dialog's button the way a click does (BN_CLICKED from the button).
void ClickDialogButton(HWND hDialog, int iId);

// Real input through SendInput: a left click at a screen point, and key strokes.
void MoveMouseTo(POINT pt);
void LeftClickAt(POINT pt);
void PressKey(WORD wVk);
void PressKeyWith(WORD wModifier, WORD wVk);
// Makes hWnd the foreground window (for keyboard input); true when it is.
bool BringToFront(HWND hWnd);

// Centre of a list box item in screen coordinates (works across processes).
POINT ListItemCenter(HWND hList, int iItem);
// A screen point of hWnd's non-client area where WM_NCHITTEST answers iHit (for example
// HTCLOSE), searched row by row from the right, in the middle of the area found; false when
// there is none. FindHitTestEdge gives the area's top-left point instead (HTMENU: where the
// menu bar's first item begins).
bool FindHitTestPoint(HWND hWnd, int iHit, POINT* pPt);
bool FindHitTestEdge(HWND hWnd, int iHit, POINT* pPt);

// A thread that plays the user while this thread sits in a modal loop (a common dialog, a
// message box, the About box). Its body returns a failure text, or "" when all went as
// expected. If it fails or times out it closes what it finds, so the modal loop ends.
class UserThread {
public:
    explicit UserThread(std::function<std::string()> body);
    ~UserThread();
    // Waits for the body to end and returns its result.
    std::string Finish();

    // True once the body has returned: the thread that owns the windows pumps its messages
    // until then, when what the body waits for comes back to the window as a message.
    bool Done() const { return done_; }

private:
    // The thread last: it starts in its constructor and uses the members before it.
    std::string result_;
    std::atomic<bool> done_{false};
    bool joined_ = false;
    std::thread thread_;
};

// The lines of one category as report mode writes them: Corvale.exe run twice around
// the call of between(), in folder dir. Lines that differ between the two runs (a clock,
// free memory) cannot be compared and come back in unstable (indexes).
struct CategoryLines {
    std::vector<std::string> lines;
    std::vector<bool> unstable;
    bool bSameCount;
};
CategoryLines ReportModeLines(const std::string& dir, const std::string& category,
                              const std::function<void()>& between);
// Compares a pane's lines with report mode's: same count, the same text where stable, and
// where a line changed between the runs the same text but for its figures (a number with its
// grouping and byte unit). With bDigitsMayChange every line is compared so: "General" shows
// free memory, which moves both ways between any two looks.
::testing::AssertionResult PaneMatchesReport(const std::vector<std::string>& pane,
                                             const CategoryLines& report,
                                             bool bDigitsMayChange = false);

// Captures a screen rectangle as COLORREF pixels (compare with RGB() and GetSysColor), row
// by row.
std::vector<COLORREF> CaptureScreen(const RECT& rc);
