// The About box, opened from the main window's menu bar and system menu, looked at and
// closed by a second thread while the main window waits in the box's modal loop. The link's
// open request goes to a recorder, never to a browser.
#include "MainWindowFixture.h"
#include "Vextal_About.h"

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <regex>

namespace {

struct OpenRequest {
    HWND hWnd;
    std::string verb;
    std::string file;
    bool bNoParameters;
    bool bNoDirectory;
    INT nShow;
};

std::mutex RequestsLock;
std::vector<OpenRequest> Requests;

HINSTANCE WINAPI RecordOpen(HWND hWnd, LPCSTR pszVerb, LPCSTR pszFile, LPCSTR pszParameters,
                            LPCSTR pszDirectory, INT nShow)
{
    std::lock_guard<std::mutex> lock(RequestsLock);
    Requests.push_back({hWnd, pszVerb ? pszVerb : "(null)", pszFile ? pszFile : "(null)",
                        pszParameters == NULL, pszDirectory == NULL, nShow});
    return (HINSTANCE)42;  // above 32: success
}

size_t RequestCount()
{
    std::lock_guard<std::mutex> lock(RequestsLock);
    return Requests.size();
}

POINT CenterOf(HWND hWnd)
{
    RECT rc;
    GetWindowRect(hWnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

HCURSOR ShownCursor()
{
    CURSORINFO ci;
    ZeroMemory(&ci, sizeof(ci));
    ci.cbSize = sizeof(ci);
    GetCursorInfo(&ci);
    return ci.hCursor;
}

// Waits for the cursor shown at a point, nudging the mouse there now and then: the box sets
// its cursor on the messages that a move brings, and a WM_SETCURSOR handled by default after
// them (a busy machine can deliver one late) puts the arrow back until the next move.
bool WaitForCursorAt(POINT pt, const std::function<bool()>& pred)
{
    // Up to about ten seconds: on a machine busy with other tests the late WM_SETCURSOR has
    // been seen to win over three seconds of nudges.
    for (int i = 0; i < 25; i++) {
        if (WaitUntil(pred, 400))
            return true;
        POINT nudge = {pt.x + (i % 2 ? 1 : -1), pt.y};
        MoveMouseTo(nudge);
        MoveMouseTo(pt);
    }
    return pred();
}

// Pixels of a control that are (near) pure blue.
int BluePixels(HWND hControl)
{
    RECT rc;
    GetWindowRect(hControl, &rc);
    int n = 0;
    for (COLORREF c : CaptureScreen(rc))
        if (GetBValue(c) > 200 && GetRValue(c) < 60 && GetGValue(c) < 60)
            n++;
    return n;
}

}  // namespace

class AboutBoxTest : public MainWindowTest {
protected:
    DWORD dwThread = GetCurrentThreadId();
    ShellExecuteProc pfnFormerOpen = pfnAboutShellExecute;

    void SetUp() override
    {
        pfnFormerOpen = pfnAboutShellExecute;
        pfnAboutShellExecute = RecordOpen;
        std::lock_guard<std::mutex> lock(RequestsLock);
        Requests.clear();
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        pfnAboutShellExecute = pfnFormerOpen;
    }

    HWND WaitForAboutBox(DWORD dwTimeoutMs = 10000)
    {
        return WaitForTopWindow(dwThread, "#32770", "Tarnwick :: Corvale", hMain, dwTimeoutMs);
    }

    // Opens the box with a WM_COMMAND or WM_SYSCOMMAND and lets body play the user.
    std::string RunAbout(UINT uMsg, WPARAM wParam, std::function<std::string(HWND)> body)
    {
        UserThread user([this, body]() -> std::string {
            HWND hBox = WaitForAboutBox();
            if (hBox == NULL)
                return "no About box";
            return body(hBox);
        });
        SendMessageA(hMain, uMsg, wParam, 0);
        std::string result = user.Finish();
        if (result.empty() && WaitForAboutBox(0) != NULL)
            result = "the About box is still open";
        return result;
    }
};

TEST_F(AboutBoxTest, ShowsTheApplicationCentredOverTheMainWindow)
{
    struct Seen {
        std::string name, version, build, copyright, link;
        HICON hIcon;
        HWND hOwner;
        RECT rcBox, rcMain;
    } seen;
    std::string failure = RunAbout(WM_COMMAND, IDM_ABOUT, [&](HWND hBox) -> std::string {
        seen.name = WindowText(GetDlgItem(hBox, ABOUTBOX_NAME));
        seen.version = WindowText(GetDlgItem(hBox, ABOUTBOX_VERSION));
        seen.build = WindowText(GetDlgItem(hBox, ABOUTBOX_BUILD));
        seen.copyright = WindowText(GetDlgItem(hBox, ABOUTBOX_COPYRIGHT));
        seen.link = WindowText(GetDlgItem(hBox, ABOUTBOX_WEB_ADDRESS));
        seen.hIcon = (HICON)SendMessageA(GetDlgItem(hBox, ABOUTBOX_ICON), STM_GETICON, 0, 0);
        seen.hOwner = GetWindow(hBox, GW_OWNER);
        GetWindowRect(hBox, &seen.rcBox);
        GetWindowRect(hMain, &seen.rcMain);
        ClickDialogButton(hBox, ABOUTBOX_OK);
        return "";
    });
    ASSERT_EQ("", failure);
    EXPECT_EQ("Corvale", seen.name);
    EXPECT_EQ("1.0.1.9", seen.version);
    EXPECT_TRUE(std::regex_match(seen.build, std::regex("[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} - "
                                                        "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << seen.build;
    EXPECT_EQ(AppCopyright, seen.copyright);
    EXPECT_FALSE(seen.copyright.empty());
    EXPECT_EQ(CORVALE_WEB_ADDRESS, seen.link);
    EXPECT_NE(nullptr, seen.hIcon);
    EXPECT_EQ(hMain, seen.hOwner);
    const RECT &R = seen.rcMain, &r = seen.rcBox;
    EXPECT_EQ(R.right - (R.right - R.left) / 2 - (r.right - r.left) / 2, r.left);
    EXPECT_EQ(R.bottom - (R.bottom - R.top) / 2 - (r.bottom - r.top) / 2, r.top);
    EXPECT_TRUE(IsWindow(hMain)) << "the main window lives on";
}

TEST_F(AboutBoxTest, SystemMenuAboutOpensTheSameBox)
{
    std::string caption;
    std::string failure = RunAbout(WM_SYSCOMMAND, IDM_SYSABOUT, [&](HWND hBox) -> std::string {
        caption = WindowText(hBox);
        ClickDialogButton(hBox, ABOUTBOX_OK);
        return "";
    });
    EXPECT_EQ("", failure);
    EXPECT_EQ("Tarnwick :: Corvale", caption);
}

TEST_F(AboutBoxTest, OnlyTheLinkIsBlueOnTheButtonFace)
{
    struct Colors {
        LRESULT lLinkBrush, lOtherBrush;
        COLORREF crBrush, crText, crBack, crOtherText;
        int iLinkBlue, iVersionBlue;
        COLORREF crLinkCorner;
    } seen;
    std::string failure = RunAbout(WM_COMMAND, IDM_ABOUT, [&](HWND hBox) -> std::string {
        HWND hLink = GetDlgItem(hBox, ABOUTBOX_WEB_ADDRESS);
        HWND hVersion = GetDlgItem(hBox, ABOUTBOX_VERSION);
        HDC hdc = CreateCompatibleDC(NULL);
        SetTextColor(hdc, RGB(1, 2, 3));
        // The box's own answer (the dialog manager then gives the standard colours).
        seen.lOtherBrush = AboutDialogProc(hBox, WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)hVersion);
        seen.crOtherText = GetTextColor(hdc);
        // The box keeps one brush and deletes it at its next colour answer: a repaint of the
        // link between our message and our look at the brush leaves us a deleted one, so the
        // question is asked again then.
        LOGBRUSH lb = {0, 0, 0};
        for (int i = 0; i < 20; i++) {
            seen.lLinkBrush = SendMessageA(hBox, WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)hLink);
            if (GetObjectA((HBRUSH)seen.lLinkBrush, sizeof(lb), &lb) == sizeof(lb))
                break;
            lb = LOGBRUSH{0, 0, 0};
        }
        seen.crText = GetTextColor(hdc);
        seen.crBack = GetBkColor(hdc);
        seen.crBrush = lb.lbColor;
        DeleteDC(hdc);
        // What the screen shows once the box has painted: the link blue on the button face
        // and the version's text drawn.
        RECT rcVersion;
        GetWindowRect(hVersion, &rcVersion);
        COLORREF crText = GetSysColor(COLOR_BTNTEXT);
        WaitUntil([&]() {
            std::vector<COLORREF> version = CaptureScreen(rcVersion);
            return BluePixels(hLink) > 10 &&
                   std::count(version.begin(), version.end(), crText) > 10;
        });
        seen.iLinkBlue = BluePixels(hLink);
        seen.iVersionBlue = BluePixels(hVersion);
        RECT rc;
        GetWindowRect(hLink, &rc);
        RECT rcCorner = {rc.right - 2, rc.bottom - 2, rc.right - 1, rc.bottom - 1};
        std::vector<COLORREF> corner = CaptureScreen(rcCorner);
        seen.crLinkCorner = corner.empty() ? CLR_INVALID : corner[0];
        ClickDialogButton(hBox, ABOUTBOX_OK);
        return "";
    });
    ASSERT_EQ("", failure);
    COLORREF crFace = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(0, seen.lOtherBrush) << "other statics keep the standard colours";
    EXPECT_EQ(RGB(1, 2, 3), seen.crOtherText);
    EXPECT_NE(0, seen.lLinkBrush);
    EXPECT_EQ(RGB(0, 0, 255), seen.crText);
    EXPECT_EQ(crFace, seen.crBack);
    EXPECT_EQ(crFace, seen.crBrush);
    EXPECT_GT(seen.iLinkBlue, 10) << "the link is drawn blue";
    EXPECT_EQ(0, seen.iVersionBlue);
    EXPECT_EQ(crFace, seen.crLinkCorner) << "on the button face";
}

TEST_F(AboutBoxTest, HandOverTheLinkAndAReleaseThereOpensTheWebAddress)
{
    HCURSOR hHand = LoadCursorA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(ABOUTBOX_HAND_CURSOR));
    ASSERT_NE(nullptr, hHand);
    HCURSOR hOverLink = NULL, hElsewhere = NULL;
    size_t nAfterLink = 0, nAfterElsewhere = 0, nAfterTwoMore = 0;
    std::string failure = RunAbout(WM_COMMAND, IDM_ABOUT, [&](HWND hBox) -> std::string {
        if (!BringToFront(hBox))
            return "the About box did not come to the front";
        HWND hLink = GetDlgItem(hBox, ABOUTBOX_WEB_ADDRESS);
        POINT ptLink = CenterOf(hLink);
        MoveMouseTo(ptLink);
        ptLink.x += 2;
        MoveMouseTo(ptLink);
        // The hand as seen while waiting: the default handling of a late WM_SETCURSOR may put
        // the arrow back a moment later, until the next move (see WaitForCursorAt).
        bool bHand = WaitForCursorAt(ptLink, [&]() {
            hOverLink = ShownCursor();
            return hOverLink == hHand;
        });
        if (!bHand)
            return "no hand over the link after the first move there";

        // The copyright line: inside the box, off the link.
        POINT ptElsewhere = CenterOf(GetDlgItem(hBox, ABOUTBOX_COPYRIGHT));
        MoveMouseTo(ptElsewhere);
        ptElsewhere.x += 2;
        MoveMouseTo(ptElsewhere);
        WaitForCursorAt(ptElsewhere, [&]() { return ShownCursor() != hHand; });
        hElsewhere = ShownCursor();

        // The box judges a release by where the cursor is when it handles it, so the mouse
        // stays put until then. Input is handled in order: once the system menu that
        // Alt+Space opens is up, every click before it has been handled (Alt closes it).
        auto inputHandled = [&]() {
            PressKeyWith(VK_MENU, VK_SPACE);
            bool bShown = WaitForTopWindow(dwThread, "#32768", nullptr) != NULL;
            PressKey(VK_MENU);
            return bShown && WaitUntil([&]() {
                       return WaitForTopWindow(dwThread, "#32768", nullptr, NULL, 0) == NULL;
                   });
        };
        MoveMouseTo(ptLink);
        if (!WaitForCursorAt(ptLink, [&]() { return ShownCursor() == hHand; }))
            return "no hand over the link";
        LeftClickAt(ptLink);
        WaitUntil([&]() { return RequestCount() >= 1; }, 3000);
        nAfterLink = RequestCount();
        MoveMouseTo(ptElsewhere);
        if (!WaitForCursorAt(ptElsewhere, [&]() { return ShownCursor() != hHand; }))
            return "the hand stays off the link";
        LeftClickAt(ptElsewhere);
        if (!inputHandled())
            return "no system menu after the click off the link";
        nAfterElsewhere = RequestCount();
        MoveMouseTo(ptLink);
        if (!WaitForCursorAt(ptLink, [&]() { return ShownCursor() == hHand; }))
            return "no hand over the link";
        LeftClickAt(ptLink);
        WaitUntil([&]() { return RequestCount() >= 2; }, 3000);
        LeftClickAt(ptLink);
        if (!inputHandled())
            return "no system menu after the clicks on the link";
        nAfterTwoMore = RequestCount();
        ClickDialogButton(hBox, ABOUTBOX_OK);
        return "";
    });
    ASSERT_EQ("", failure);
    EXPECT_EQ(hHand, hOverLink) << "the hand over the link";
    EXPECT_NE(hHand, hElsewhere) << "no hand off the link";
    EXPECT_EQ(1u, nAfterLink);
    EXPECT_EQ(1u, nAfterElsewhere) << "a click off the link opens nothing";
    EXPECT_EQ(3u, nAfterTwoMore) << "once per release";
    std::lock_guard<std::mutex> lock(RequestsLock);
    ASSERT_FALSE(Requests.empty());
    const OpenRequest& r = Requests.front();
    EXPECT_EQ(nullptr, r.hWnd);
    EXPECT_EQ("Open", r.verb);
    EXPECT_EQ(CORVALE_WEB_ADDRESS, r.file) << "opens what the link shows";
    EXPECT_TRUE(r.bNoParameters);
    EXPECT_TRUE(r.bNoDirectory);
    EXPECT_EQ(SW_SHOWNORMAL, r.nShow);
}

// A message-only window of the test's own thread, the About box's thread, that counts the
// messages posted to it: posted after a key to the box, one arrives only once the box's loop
// has handled the key.
namespace {

std::atomic<int> SentinelsSeen(0);

LRESULT CALLBACK SentinelProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_APP) {
        SentinelsSeen++;
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

HWND MakeSentinelWindow()
{
    WNDCLASSA wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.lpfnWndProc = SentinelProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "CorvaleTestSentinel";
    RegisterClassA(&wc);
    return CreateWindowA("CorvaleTestSentinel", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                         wc.hInstance, NULL);
}

}  // namespace

TEST_F(AboutBoxTest, EscapeLeavesItOpenAndEveryCloseWayEndsIt)
{
    HWND hSentinel = MakeSentinelWindow();
    ASSERT_NE(nullptr, hSentinel);
    auto postKey = [](HWND hBox, WORD wVk) {
        GUITHREADINFO gti;
        ZeroMemory(&gti, sizeof(gti));
        gti.cbSize = sizeof(gti);
        GetGUIThreadInfo(GetWindowThreadProcessId(hBox, NULL), &gti);
        HWND hTarget = gti.hwndFocus != NULL ? gti.hwndFocus : hBox;
        PostMessageA(hTarget, WM_KEYDOWN, wVk, 0);
        PostMessageA(hTarget, WM_KEYUP, wVk, 0);
    };
    struct Case {
        const char* pszName;
        std::function<std::string(HWND)> close;
    } cases[] = {
        {"OK", [](HWND h) { ClickDialogButton(h, ABOUTBOX_OK); return std::string(); }},
        {"Enter", [&](HWND h) { postKey(h, VK_RETURN); return std::string(); }},
        {"close box", [](HWND h) { PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0); return std::string(); }},
        {"Alt+F4",
         [](HWND h) {
             if (!BringToFront(h))
                 return std::string("the About box did not come to the front");
             PressKeyWith(VK_MENU, VK_F4);
             return std::string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        bool bOpenAfterEscape = false;
        std::string failure = RunAbout(WM_COMMAND, IDM_ABOUT, [&](HWND hBox) -> std::string {
            postKey(hBox, VK_ESCAPE);
            int iSentinels = SentinelsSeen;
            PostMessageA(hSentinel, WM_APP, 0, 0);
            if (!WaitUntil([&]() { return SentinelsSeen > iSentinels; }))
                return std::string("the box's loop took no message after Esc");
            bOpenAfterEscape = IsWindow(hBox) && IsWindowVisible(hBox);
            std::string f = c.close(hBox);
            if (!f.empty())
                return f;
            DWORD dwStart = GetTickCount();
            while (IsWindow(hBox) && GetTickCount() - dwStart < 5000)
                Sleep(20);
            return IsWindow(hBox) ? "still open" : "";
        });
        EXPECT_EQ("", failure);
        EXPECT_TRUE(bOpenAfterEscape) << "Esc";
        EXPECT_TRUE(IsWindow(hMain));
    }
    EXPECT_EQ(0u, RequestCount());
    DestroyWindow(hSentinel);
}
