// Driving windows the way a user does.
#include "WindowDriver.h"
#include "TestSupport.h"

#include <commdlg.h>
#include <gtest/gtest.h>
#include <ctype.h>
#include <string.h>

// Controls of the Explorer-style common dialog.
#define FILE_NAME_BOX 0x47C  // cmb13
#define FILE_TYPE_BOX 0x470  // cmb1

void PumpMessages(DWORD dwMs)
{
    DWORD dwStart = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            HWND hRoot = msg.hwnd != NULL ? GetAncestor(msg.hwnd, GA_ROOT) : NULL;
            if (hRoot != NULL && IsDialogMessageA(hRoot, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - dwStart < dwMs);
}

DWORD DefaultWaitMs()
{
    return 10000 * TimeScale();
}

bool WaitUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs)
{
    DWORD dwStart = GetTickCount();
    for (;;) {
        if (pred())
            return true;
        if (GetTickCount() - dwStart > dwTimeoutMs)
            return pred();
        PumpMessages(10);
    }
}

struct TopWindowQuery {
    DWORD dwThreadId;
    const char* pszClass;
    const char* pszTitle;
    HWND hExcept;
    HWND hFound;
};

static BOOL CALLBACK MatchTopWindow(HWND hWnd, LPARAM lParam)
{
    TopWindowQuery* q = (TopWindowQuery*)lParam;
    DWORD dwPid = 0;
    DWORD dwTid = GetWindowThreadProcessId(hWnd, &dwPid);
    if (dwPid != GetCurrentProcessId() || (q->dwThreadId != 0 && dwTid != q->dwThreadId))
        return TRUE;
    if (hWnd == q->hExcept || !IsWindowVisible(hWnd))
        return TRUE;
    char szClass[64] = "";
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    if (q->pszClass != NULL && strcmp(szClass, q->pszClass) != 0)
        return TRUE;
    if (q->pszTitle != NULL && WindowText(hWnd) != q->pszTitle)
        return TRUE;
    q->hFound = hWnd;
    return FALSE;
}

HWND WaitForTopWindow(DWORD dwThreadId, const char* pszClass, const char* pszTitle,
                      HWND hExcept, DWORD dwTimeoutMs)
{
    DWORD dwStart = GetTickCount();
    for (;;) {
        TopWindowQuery q = {dwThreadId, pszClass, pszTitle, hExcept, NULL};
        EnumWindows(MatchTopWindow, (LPARAM)&q);
        if (q.hFound != NULL)
            return q.hFound;
        if (GetTickCount() - dwStart > dwTimeoutMs)
            return NULL;
        Sleep(20);
    }
}

std::string WindowText(HWND hWnd)
{
    char szText[1024] = "";
    GetWindowTextA(hWnd, szText, sizeof(szText));
    return szText;
}

static BOOL CALLBACK CollectBoxChild(HWND hWnd, LPARAM lParam)
{
    MessageBoxSeen* seen = (MessageBoxSeen*)lParam;
    char szClass[64] = "";
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    int iId = GetDlgCtrlID(hWnd);
    if (_stricmp(szClass, "Button") == 0)
        seen->buttons.push_back(iId);
    else if (_stricmp(szClass, "Static") == 0 && (GetWindowLongA(hWnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        seen->hIcon = (HICON)SendMessageA(hWnd, STM_GETICON, 0, 0);
    else if (_stricmp(szClass, "Static") == 0 && iId == 0xFFFF)
        seen->text = WindowText(hWnd);
    return TRUE;
}

MessageBoxSeen ReadMessageBox(HWND hBox)
{
    MessageBoxSeen seen;
    seen.hIcon = NULL;
    EnumChildWindows(hBox, CollectBoxChild, (LPARAM)&seen);
    return seen;
}

FileDialogSeen ReadFileDialog(HWND hDlg)
{
    FileDialogSeen seen;
    seen.title = WindowText(hDlg);
    char szFolder[MAX_PATH * 2] = "";
    SendMessageA(hDlg, CDM_GETFOLDERPATH, sizeof(szFolder), (LPARAM)szFolder);
    seen.folder = szFolder;
    seen.fileName = WindowText(GetDlgItem(hDlg, FILE_NAME_BOX));
    HWND hTypes = GetDlgItem(hDlg, FILE_TYPE_BOX);
    int n = (int)SendMessageA(hTypes, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        char szType[128] = "";
        SendMessageA(hTypes, CB_GETLBTEXT, (WPARAM)i, (LPARAM)szType);
        seen.types.push_back(szType);
    }
    seen.iTypeSelected = (int)SendMessageA(hTypes, CB_GETCURSEL, 0, 0);
    seen.hOwner = GetWindow(hDlg, GW_OWNER);
    return seen;
}

void ChooseFileName(HWND hDlg, const std::string& name)
{
    SetDlgItemTextA(hDlg, FILE_NAME_BOX, name.c_str());
    ClickDialogButton(hDlg, IDOK);
}

void ClickDialogButton(HWND hDialog, int iId)
{
    PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(iId, BN_CLICKED),
                 (LPARAM)GetDlgItem(hDialog, iId));
}

static void SendOneInput(INPUT input)
{
    SendInput(1, &input, sizeof(INPUT));
}

void MoveMouseTo(POINT pt)
{
    INPUT input;
    ZeroMemory(&input, sizeof(input));
    input.type = INPUT_MOUSE;
    // Absolute coordinates are 0..65535 over the primary screen, and the system takes the
    // pixel as dx * width / 65536 rounded down: rounded up here, the pointer lands on pt itself
    // (rounded to the nearest it landed one pixel short, and each click waited for it in vain).
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    input.mi.dx = (LONG)((pt.x * 65536 + cx - 1) / cx);
    input.mi.dy = (LONG)((pt.y * 65536 + cy - 1) / cy);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendOneInput(input);
}

void LeftClickAt(POINT pt)
{
    // Two clicks within the double-click time make a double click, whose second press a list
    // box takes as no press at all (it neither selects nor takes the focus): each click here is
    // a single one.
    static DWORD dwLastClick = GetTickCount() - GetDoubleClickTime() - 100;
    DWORD dwSince = GetTickCount() - dwLastClick;
    if (dwSince <= GetDoubleClickTime())
        Sleep(GetDoubleClickTime() - dwSince + 50);
    MoveMouseTo(pt);
    // The press goes where the cursor is when it is handled: let the move land first (the X
    // pointer is warped after it, and its motion comes back as input too).
    DWORD dwStart = GetTickCount();
    POINT ptNow = {-1, -1};
    // (A busy machine can take seconds to move it.)
    while (GetCursorPos(&ptNow) && (ptNow.x != pt.x || ptNow.y != pt.y) &&
           GetTickCount() - dwStart < 10000)
        Sleep(10);
    if (ptNow.x != pt.x || ptNow.y != pt.y)
        ADD_FAILURE() << "the pointer did not reach " << pt.x << "," << pt.y << " (it is at "
                      << ptNow.x << "," << ptNow.y << "); the click goes where it is";
    Sleep(50);
    INPUT input;
    ZeroMemory(&input, sizeof(input));
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendOneInput(input);
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendOneInput(input);
    dwLastClick = GetTickCount();
}

static void SendKey(WORD wVk, bool bUp)
{
    INPUT input;
    ZeroMemory(&input, sizeof(input));
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = wVk;
    input.ki.wScan = (WORD)MapVirtualKeyA(wVk, MAPVK_VK_TO_VSC);
    input.ki.dwFlags = bUp ? KEYEVENTF_KEYUP : 0;
    SendOneInput(input);
}

void PressKey(WORD wVk)
{
    SendKey(wVk, false);
    SendKey(wVk, true);
}

void PressKeyWith(WORD wModifier, WORD wVk)
{
    SendKey(wModifier, false);
    SendKey(wVk, false);
    SendKey(wVk, true);
    SendKey(wModifier, true);
}

bool BringToFront(HWND hWnd)
{
    for (int i = 0; i < 50; i++) {
        if (GetForegroundWindow() == hWnd)
            return true;
        SetForegroundWindow(hWnd);
        Sleep(20);
    }
    return GetForegroundWindow() == hWnd;
}

POINT ListItemCenter(HWND hList, int iItem)
{
    RECT rc = {0, 0, 0, 0};
    SendMessageW(hList, LB_GETITEMRECT, (WPARAM)iItem, (LPARAM)&rc);
    POINT pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ClientToScreen(hList, &pt);
    return pt;
}

bool FindHitTestPoint(HWND hWnd, int iHit, POINT* pPt)
{
    RECT rc;
    GetWindowRect(hWnd, &rc);
    for (int y = rc.top; y < rc.bottom; y += 2)
        for (int x = rc.right - 1; x >= rc.left; x -= 2) {
            LRESULT lHit = SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(x, y));
            if (lHit == iHit) {
                // Step into the middle of the area found, away from its edge.
                int x0 = x, x1 = x, y1 = y;
                while (x0 > rc.left && SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(x0 - 1, y)) == iHit)
                    x0--;
                while (y1 < rc.bottom && SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(x, y1 + 1)) == iHit)
                    y1++;
                pPt->x = (x0 + x1) / 2;
                pPt->y = (y + y1) / 2;
                return true;
            }
        }
    return false;
}

bool FindHitTestEdge(HWND hWnd, int iHit, POINT* pPt)
{
    RECT rc;
    GetWindowRect(hWnd, &rc);
    // Every row, every fourth column: near enough to an edge to aim beside it.
    for (int y = rc.top; y < rc.bottom; y++)
        for (int x = rc.left; x < rc.right; x += 4)
            if (SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == iHit) {
                pPt->x = x;
                pPt->y = y;
                return true;
            }
    return false;
}

static BOOL CALLBACK CloseOurDialogs(HWND hWnd, LPARAM lParam)
{
    (void)lParam;
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hWnd, &dwPid);
    char szClass[64] = "";
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    // Modal boxes of this process: the common dialog, message boxes and the About box are
    // all of the dialog class. The main window under test is closed by its test.
    if (dwPid == GetCurrentProcessId() && IsWindowVisible(hWnd) && strcmp(szClass, "#32770") == 0 &&
        GetWindow(hWnd, GW_OWNER) != NULL) {
        PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(hWnd, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

UserThread::UserThread(std::function<std::string()> body)
    : thread_([this, body]() {
          result_ = body();
          if (!result_.empty())
              for (int i = 0; i < 20; i++) {
                  EnumWindows(CloseOurDialogs, 0);
                  Sleep(100);
              }
          done_ = true;
      })
{
}

UserThread::~UserThread()
{
    Finish();
}

std::string UserThread::Finish()
{
    if (!joined_) {
        thread_.join();
        joined_ = true;
    }
    return result_;
}

CategoryLines ReportModeLines(const std::string& dir, const std::string& category,
                              const std::function<void()>& between)
{
    std::string before = dir + "\\report-before.txt", after = dir + "\\report-after.txt";
    // The files of an earlier call must never stand in for a run that failed.
    DeleteFileA(before.c_str());
    DeleteFileA(after.c_str());
    EXPECT_EQ(0u, RunProcess(CorvaleCommandLine(before), dir.c_str()).dwExitCode) << before;
    between();
    EXPECT_EQ(0u, RunProcess(CorvaleCommandLine(after), dir.c_str()).dwExitCode) << after;
    std::string textBefore, textAfter;
    EXPECT_TRUE(ReadFileBytes(before, &textBefore)) << before;
    EXPECT_TRUE(ReadFileBytes(after, &textAfter)) << after;
    // The pane shows a category without its header and the empty line under it.
    auto block = [&](const std::string& text) {
        std::vector<std::string> lines = ReportCategoryLines(text, category);
        if (!lines.empty() && lines.front().empty())
            lines.erase(lines.begin());
        return lines;
    };
    CategoryLines result;
    result.lines = block(textBefore);
    std::vector<std::string> second = block(textAfter);
    result.bSameCount = second.size() == result.lines.size();
    for (size_t i = 0; i < result.lines.size(); i++)
        result.unstable.push_back(i >= second.size() || second[i] != result.lines[i]);
    return result;
}

// The line with each figure made one '#': a number with the commas and points inside it, and
// a byte unit after it. A figure that moves between two looks may cross a unit or a thousand
// ("1,013.53 MB", then "1.01 GB").
static std::string WithoutFigures(const std::string& line)
{
    static const char* const Units[] = {" B", " KB", " MB", " GB", " TB", " PB"};
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        if (!isdigit((unsigned char)line[i])) {
            out += line[i++];
            continue;
        }
        while (i < line.size() &&
               (isdigit((unsigned char)line[i]) ||
                ((line[i] == ',' || line[i] == '.') && i + 1 < line.size() &&
                 isdigit((unsigned char)line[i + 1]))))
            i++;
        for (const char* pszUnit : Units) {
            size_t n = strlen(pszUnit);
            if (line.compare(i, n, pszUnit) == 0 &&
                (i + n == line.size() || !isalpha((unsigned char)line[i + n]))) {
                i += n;
                break;
            }
        }
        out += '#';
    }
    return out;
}

::testing::AssertionResult PaneMatchesReport(const std::vector<std::string>& pane,
                                             const CategoryLines& report, bool bDigitsMayChange)
{
    if (report.lines.empty())
        return ::testing::AssertionFailure() << "report mode wrote no lines for the category";
    if (!report.bSameCount)
        return ::testing::AssertionFailure() << "report mode's line count changed between runs";
    if (pane.size() != report.lines.size())
        return ::testing::AssertionFailure() << "pane has " << pane.size()
                                             << " lines, report mode " << report.lines.size();
    for (size_t i = 0; i < pane.size(); i++) {
        bool bDigitsOnly = bDigitsMayChange || report.unstable[i];
        if (bDigitsOnly ? WithoutFigures(pane[i]) == WithoutFigures(report.lines[i])
                        : pane[i] == report.lines[i])
            continue;
        return ::testing::AssertionFailure() << "line " << i << ": pane \"" << pane[i]
                                                 << "\", report \"" << report.lines[i] << "\"";
    }
    return ::testing::AssertionSuccess();
}

std::vector<COLORREF> CaptureScreen(const RECT& rc)
{
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    std::vector<COLORREF> pixels;
    if (cx <= 0 || cy <= 0)
        return pixels;
    HDC hScreen = GetDC(NULL);
    HDC hMem = CreateCompatibleDC(hScreen);
    BITMAPINFO bmi;
    ZeroMemory(&bmi, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = NULL;
    HBITMAP hBmp = CreateDIBSection(hMem, &bmi, DIB_RGB_COLORS, &pBits, NULL, 0);
    HGDIOBJ hOld = SelectObject(hMem, hBmp);
    BitBlt(hMem, 0, 0, cx, cy, hScreen, rc.left, rc.top, SRCCOPY);
    GdiFlush();
    const DWORD* p = (const DWORD*)pBits;
    for (int i = 0; i < cx * cy; i++) {
        DWORD v = p[i];  // 0x00RRGGBB in a 32-bit DIB
        pixels.push_back(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
    }
    SelectObject(hMem, hOld);
    DeleteObject(hBmp);
    DeleteDC(hMem);
    ReleaseDC(NULL, hScreen);
    return pixels;
}
