// FileDialog and FileExists of the helper library, with the real common dialogs played by a
// second thread; and the window centring helpers.
#include "TestSupport.h"
#include "Vextal_FileDialog.h"
#include "Vextal_Window.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <commdlg.h>
#include <string.h>

namespace {

// What the user does in the dialog: look and cancel, or type a name and press Save.
std::function<std::string(HWND)> ReadThenCancel(FileDialogSeen* pSeen)
{
    // The findings go through the pointer into the caller's object, which therefore has to live
    // until the user thread has finished. The empty string returned means that nothing went wrong.
    return [pSeen](HWND hDlg) {
        *pSeen = ReadFileDialog(hDlg);
        ClickDialogButton(hDlg, IDCANCEL);
        return std::string();
    };
}

std::function<std::string(HWND)> TypeName(const char* pszName)
{
    // Only the pointer is captured, not the text, so the name must stay valid while the dialog is
    // up. The callers in these tests pass string literals.
    return [pszName](HWND hDlg) {
        ChooseFileName(hDlg, pszName);
        return std::string();
    };
}

// In a fresh current folder of its own.
class FileDialogTest : public ::testing::Test {
protected:
    std::string dir;
    // Taken on the thread that builds the fixture, which is also the one that calls FileDialog, so
    // the user thread can look for dialogs of this thread alone.
    DWORD dwThread = GetCurrentThreadId();
    char szOldDir[MAX_PATH * 2] = "";

    void SetUp() override
    {
        // The test's own name goes into the folder name, so two tests of this fixture don't share
        // a folder.
        dir = MakeTempDir(std::string("filedialog-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        GetCurrentDirectoryA(sizeof(szOldDir), szOldDir);
        SetCurrentDirectoryA(dir.c_str());
    }
    // The current folder belongs to the whole process, so without this, later tests would run in
    // this test's folder.
    void TearDown() override { SetCurrentDirectoryA(szOldDir); }

    // Runs FileDialog on this thread while body plays the user on another.
    int Run(std::function<int()> call, std::function<std::string(HWND)> body,
            std::string* pFailure)
    {
        // A local copy lets the lambda capture a plain value instead of the fixture.
        DWORD dwTid = dwThread;
        // The user has to be started before the call below: the dialog is modal and blocks this
        // thread until somebody answers it. "#32770" is the window class Windows gives to dialogs.
        UserThread user([dwTid, body]() -> std::string {
            HWND hDlg = WaitForTopWindow(dwTid, "#32770", nullptr);
            if (hDlg != NULL)
                return body(hDlg);
            // The dialog has no owner, so nothing else would close it: a dialog that comes
            // up after all is cancelled, and the test fails instead of waiting for ever.
            hDlg = WaitForTopWindow(dwTid, "#32770", nullptr);
            if (hDlg != NULL)
                ClickDialogButton(hDlg, IDCANCEL);
            // Reported even when the second wait did find a dialog and cancelled it, so a late
            // dialog still counts as a failure.
            return "no dialog within " + std::to_string(DefaultWaitMs()) + " ms";
        });
        int iAnswer = call();
        *pFailure = user.Finish();
        return iAnswer;
    }
};

}  // namespace

TEST_F(FileDialogTest, UnknownKindShowsNothingAndLeavesTheBufferAlone)
{
    // FileDialog is called directly here, without Run, because no dialog is expected and so no
    // user is needed.
    for (int iKind : {0, 3, -1}) {
        char szPath[32] = "keep";
        DWORD dwStart = GetTickCount();
        EXPECT_EQ(0, FileDialog(NULL, szPath, sizeof(szPath), NULL, NULL, NULL, NULL, iKind, 0))
            << iKind;
        // The subtraction is unsigned, so the elapsed time stays right even if the tick count
        // wraps to zero between the two readings.
        EXPECT_LT(GetTickCount() - dwStart, 1000u) << "no dialog waited for a user";
        EXPECT_STREQ("keep", szPath);
    }
}

TEST_F(FileDialogTest, DefaultsOpenInTheCurrentFolder)
{
    struct Case {
        int iKind;
        const char* pszTitle;
    } cases[] = {{FILEDIALOG_OPEN, "Select file to open"}, {FILEDIALOG_SAVE, "Save file as"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszTitle);
        char szPath[MAX_PATH] = "start.txt";
        FileDialogSeen seen;
        std::string failure;
        int iAnswer = Run(
            [&]() { return FileDialog(NULL, szPath, sizeof(szPath), NULL, NULL, NULL, NULL, c.iKind, 0); },
            ReadThenCancel(&seen),
            &failure);
        // Checked before anything else: if no dialog was seen, the fields of seen were never
        // filled and the checks below would only add noise.
        ASSERT_EQ("", failure);
        EXPECT_EQ(0, iAnswer) << "cancelled";
        EXPECT_STREQ("start.txt", szPath) << "a cancel leaves the initial name";
        EXPECT_EQ(c.pszTitle, seen.title);
        EXPECT_EQ(0, _stricmp(dir.c_str(), seen.folder.c_str())) << seen.folder;
        EXPECT_EQ("start.txt", seen.fileName);
        EXPECT_EQ((std::vector<std::string>{"All-Files", "Text-Files"}), seen.types);
        EXPECT_EQ(0, seen.iTypeSelected);
    }
}

TEST_F(FileDialogTest, SavedNameGetsTheDefaultExtension)
{
    char szPath[MAX_PATH] = "";
    std::string failure;
    int iAnswer = Run(
        [&]() { return FileDialog(NULL, szPath, sizeof(szPath), NULL, NULL, NULL, NULL, FILEDIALOG_SAVE, 0); },
        TypeName("plain"),
        &failure);
    ASSERT_EQ("", failure);
    EXPECT_NE(0, iAnswer);
    // Neither a folder nor an extension was given, so "plain" has to come back as a full path in
    // the current folder with .txt added. Case is ignored, as in Windows file names.
    EXPECT_EQ(0, _stricmp((dir + "\\plain.txt").c_str(), szPath)) << szPath;
}

// The chosen path comes back into the caller's buffer only whole: an exact fit is copied,
// one character less gives no path at all, and nothing past the buffer is written.
TEST_F(FileDialogTest, ChosenPathIsCopiedBackOnlyWhole)
{
    std::string expected = dir + "\\chosen.txt";
    // The extra one is for the terminating null. With "C:\t" as the folder, the path has 4 + 11 =
    // 15 characters, so 16 bytes are an exact fit and 15 are one short.
    int iExact = (int)expected.size() + 1;
    struct Case {
        const char* pszName;
        int iSize;
        bool bChosen;
    } cases[] = {{"exact fit", iExact, true}, {"one short", iExact - 1, false}, {"tiny", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Sixteen guard bytes follow the size that FileDialog is told about; any of them that is
        // no longer '#' shows a write past the end.
        std::vector<char> buffer((size_t)c.iSize + 16, '#');
        // Makes the initial name empty; otherwise the dialog would be handed a run of '#' with no
        // terminator inside the given size.
        buffer[0] = '\0';
        std::string failure;
        DWORD dwError = 0;
        int iAnswer = Run(
            [&]() {
                // Cleared first so that an error left over from an earlier call can't pass for the
                // one expected below.
                SetLastError(0);
                int i = FileDialog(NULL, buffer.data(), c.iSize, NULL, NULL, NULL, NULL,
                                   FILEDIALOG_SAVE, 0);
                // Read at once and on this same thread, because the last error is kept per thread
                // and the calls that follow in Run could overwrite it.
                dwError = GetLastError();
                return i;
            },
            TypeName("chosen.txt"),
            &failure);
        ASSERT_EQ("", failure);
        for (size_t i = (size_t)c.iSize; i < buffer.size(); i++)
            ASSERT_EQ('#', buffer[i]) << "written past the buffer at " << i;
        if (c.bChosen) {
            EXPECT_NE(0, iAnswer);
            EXPECT_EQ(0, _stricmp(expected.c_str(), buffer.data()));
        } else {
            EXPECT_EQ(0, iAnswer);
            EXPECT_STREQ("", buffer.data()) << "no cut path handed out";
            EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, dwError);
        }
    }
}

TEST_F(FileDialogTest, OverlongInitialNameIsCutToTheDialogsBuffer)
{
    // 400 characters are well over MAX_PATH, which is 260, so 259 of them remain beside the
    // terminating null.
    std::string name(400, 'n');
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    FileDialogSeen seen;
    std::string failure;
    int iAnswer = Run(
        [&]() {
            return FileDialog(NULL, buffer.data(), (int)buffer.size(), NULL, "Long", NULL, NULL,
                              FILEDIALOG_OPEN, 0);
        },
        ReadThenCancel(&seen),
        &failure);
    ASSERT_EQ("", failure);
    EXPECT_EQ(0, iAnswer);
    EXPECT_EQ("Long", seen.title);
    EXPECT_EQ(std::string(MAX_PATH - 1, 'n'), seen.fileName);
    // The caller's buffer is shortened too, although the dialog was cancelled: it went in with 400
    // characters and comes back with 259.
    EXPECT_EQ(std::string(MAX_PATH - 1, 'n'), std::string(buffer.data()));
}

TEST_F(FileDialogTest, GivenArgumentsReplaceTheDefaults)
{
    // Pairs of label and pattern, each ended by a null, with one more null closing the list. The
    // dialog shows the labels, so only "Logs" and "Any" are expected in seen.types.
    static const char filter[] = "Logs\0*.log\0Any\0*.*\0";
    char szPath[MAX_PATH] = "";
    // Differs from the current folder set by the fixture, so the folder check can pass only if the
    // argument was used.
    std::string other = MakeTempDir("filedialog-other-folder");
    FileDialogSeen seen;
    std::string failure;
    int iAnswer = Run(
        [&]() {
            return FileDialog(NULL, szPath, sizeof(szPath), "log", "Pick a log", filter,
                              other.c_str(), FILEDIALOG_SAVE, 0);
        },
        [&](HWND hDlg) {
            // The dialog has to be read before the name is chosen, since choosing closes it.
            seen = ReadFileDialog(hDlg);
            ChooseFileName(hDlg, "events");
            return std::string();
        },
        &failure);
    ASSERT_EQ("", failure);
    EXPECT_NE(0, iAnswer);
    EXPECT_EQ("Pick a log", seen.title);
    EXPECT_EQ(0, _stricmp(other.c_str(), seen.folder.c_str())) << seen.folder;
    EXPECT_EQ((std::vector<std::string>{"Logs", "Any"}), seen.types);
    EXPECT_EQ(0, _stricmp((other + "\\events.log").c_str(), szPath)) << szPath;
}

TEST(FileExists, ExistenceOfFilesAndFolders)
{
    std::string dir = MakeTempDir("file-exists");
    ASSERT_TRUE(WriteFileBytes(dir + "\\file.txt", "x"));
    CreateDirectoryA((dir + "\\folder").c_str(), NULL);
    // A folder counts as existing just like a file, while a missing parent folder and an empty
    // path both give a plain no.
    struct Case {
        std::string path;
        bool bExists;
    } cases[] = {
        {dir + "\\file.txt", true},
        {dir + "\\folder", true},
        {dir, true},
        {dir + "\\missing.txt", false},
        {dir + "\\missing\\file.txt", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bExists, FileExists(c.path.c_str(), 0)) << "\"" << c.path << "\"";
}

// ---- centring ----

namespace {

// Owns a window for the length of a scope. As a bare popup it has no caption or border, so its
// rectangle is exactly the position and size asked for, in screen coordinates. It is never made
// visible.
struct TestWindow {
    HWND hWnd;
    TestWindow(int x, int y, int cx, int cy, HWND hOwner = NULL)
    {
        hWnd = CreateWindowExA(0, "STATIC", "centring", WS_POPUP, x, y, cx, cy, hOwner, NULL,
                               GetModuleHandleA(NULL), NULL);
    }
    ~TestWindow() { DestroyWindow(hWnd); }
    RECT Rect() const
    {
        RECT rc;
        GetWindowRect(hWnd, &rc);
        return rc;
    }
};

}  // namespace

TEST(WindowCentring, OnTheScreen)
{
    int cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
    int cyCaption = GetSystemMetrics(SM_CYCAPTION);
    // Odd, even and wider than the screen. On a screen 1920 wide, 301 gives 1619 / 2 = 809, and
    // 1961 gives -41 / 2 = -20, not -21, as C++ truncates towards zero.
    for (SIZE size : {SIZE{301, 201}, SIZE{300, 200}, SIZE{cxScreen + 41, 33}}) {
        SCOPED_TRACE(size.cx);
        TestWindow w(5, 7, size.cx, size.cy);
        ASSERT_TRUE(CenterWindow(w.hWnd));
        RECT rc = w.Rect();
        // Truncating halves: a window wider than the screen goes left of it.
        EXPECT_EQ((cxScreen - size.cx) / 2, rc.left);
        // The caption height is taken off as well, so the window sits a little above the true
        // middle: with a height of 1080 and a caption of 23, a window 201 high starts at 856 / 2 =
        // 428.
        EXPECT_EQ((cyScreen - size.cy - cyCaption) / 2, rc.top);
        EXPECT_EQ(size.cx, rc.right - rc.left) << "size kept";
        EXPECT_EQ(size.cy, rc.bottom - rc.top);

        // Starts off centre as well, so it must really be moved to match the first window.
        TestWindow v(9, 9, size.cx, size.cy);
        ASSERT_TRUE(CenterOverWindow(v.hWnd, NULL));
        EXPECT_EQ(rc.left, v.Rect().left) << "no other window: on the screen";
        EXPECT_EQ(rc.top, v.Rect().top);
    }
}

TEST(WindowCentring, OverAnotherWindowEachHalfTakenAlone)
{
    struct Case {
        RECT rcOther;  // x, y, width, height
        SIZE size;
    } cases[] = {
        {{100, 50, 301, 201}, {101, 51}},   // both odd: halves truncated one by one
        {{100, 50, 300, 200}, {100, 60}},
        {{700, 400, 50, 40}, {301, 203}},  // larger than the window it is put over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rcOther.right);
        TestWindow other(c.rcOther.left, c.rcOther.top, c.rcOther.right, c.rcOther.bottom);
        TestWindow w(0, 0, c.size.cx, c.size.cy);
        ASSERT_TRUE(CenterOverWindow(w.hWnd, other.hWnd));
        RECT R = other.Rect();
        RECT r = w.Rect();
        // In the first case the other window spans 100 to 401, giving 401 - 150 - 50 = 201.
        // Halving the difference in one go, 100 + (301 - 101) / 2, would give 200, so the order of
        // the divisions matters.
        EXPECT_EQ(R.right - (R.right - R.left) / 2 - c.size.cx / 2, r.left);
        EXPECT_EQ(R.bottom - (R.bottom - R.top) / 2 - c.size.cy / 2, r.top);
    }
}

TEST(WindowCentring, AWindowThatIsGoneMovesNothing)
{
    // A rectangle that cannot be read is never used: the window stays where it was.
    TestWindow w(13, 17, 120, 80);
    TestWindow gone(0, 0, 10, 10);
    HWND hGone = gone.hWnd;
    DestroyWindow(hGone);
    EXPECT_FALSE(CenterOverWindow(w.hWnd, hGone));
    EXPECT_EQ(13, w.Rect().left);
    EXPECT_EQ(17, w.Rect().top);
    // The window to be moved may be the one that is gone; that is reported as a failure too.
    EXPECT_FALSE(CenterWindow(hGone));
}

TEST(WindowCentring, OverTheOwnerOrOnTheScreen)
{
    TestWindow owner(200, 100, 400, 300);
    TestWindow owned(0, 0, 101, 61, owner.hWnd);
    ASSERT_TRUE(CenterOverParent(owned.hWnd));
    // The owner spans 200 to 600 and 100 to 400. Half its size is 200 by 150 and half of the owned
    // window, truncated, 50 by 30, which puts the corner at 350, 220.
    EXPECT_EQ(600 - 200 - 50, owned.Rect().left);
    EXPECT_EQ(400 - 150 - 30, owned.Rect().top);

    // Without an owner, the same call falls back to centring on the screen.
    TestWindow alone(0, 0, 101, 61);
    ASSERT_TRUE(CenterOverParent(alone.hWnd));
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 101) / 2, alone.Rect().left);
}
