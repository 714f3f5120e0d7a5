// File > Save As... through the real common save dialog and the real message boxes, played
// by a second thread while the main window's command waits in their modal loops.
#include "MainWindowFixture.h"
#include "SaveReport.h"
#include "Vextal_Directory.h"
#include "Vextal_Format.h"

#include <commdlg.h>


struct BoxSeen {
    std::string caption;
    MessageBoxSeen box;
};

class SaveAsTest : public MainWindowTest {
protected:
    DWORD dwThread = GetCurrentThreadId();

    HWND WaitForSaveDialog() { return WaitForTopWindow(dwThread, "#32770", "Save file as?", hMain); }
    HWND WaitForBox(DWORD dwTimeoutMs = 10000)
    {
        return WaitForTopWindow(dwThread, "#32770", "Corvale", hMain, dwTimeoutMs);
    }

    // Answers the message box that must come next with iAnswer, after recording it.
    std::string AnswerBox(BoxSeen* pSeen, int iAnswer)
    {
        HWND hBox = WaitForBox();
        if (hBox == NULL)
            return "no message box came";
        pSeen->caption = WindowText(hBox);
        pSeen->box = ReadMessageBox(hBox);
        ClickDialogButton(hBox, iAnswer);
        // Gone before the next step looks for a box, so that it is not met twice.
        DWORD dwStart = GetTickCount();
        while (IsWindow(hBox) && IsWindowVisible(hBox) && GetTickCount() - dwStart < 5000)
            Sleep(10);
        return IsWindow(hBox) && IsWindowVisible(hBox) ? "the message box stayed" : "";
    }

    // After the last expected step: no other box may come while the command finishes.
    std::string ExpectNoMoreBoxes()
    {
        HWND hBox = WaitForBox(1500);
        if (hBox == NULL)
            return "";
        std::string text = ReadMessageBox(hBox).text;
        return "unexpected message box: " + text;
    }

    // Runs File > Save As... with the user's part played by body: the command asks here, the
    // report is gathered away from the window, and the outcome comes back as a message, so
    // the window's messages run until the user's part and the save are over.
    std::string RunSaveAs(std::function<std::string()> body)
    {
        UserThread user(body);
        SendMessageA(hMain, WM_COMMAND, IDM_SAVEAS, 0);
        WaitUntil([&]() { return user.Done(); }, 120000 * EmulatorSlowdown());
        EXPECT_TRUE(WaitForGathers()) << "the save never ended";
        return user.Finish();
    }

    std::vector<std::string> FilesInDir() { return FolderEntries(dir); }
};

static void ExpectBox(const BoxSeen& seen, const char* pszText, LPCSTR pszIcon,
                      std::vector<int> buttons)
{
    EXPECT_EQ("Corvale", seen.caption);
    EXPECT_EQ(pszText, seen.box.text);
    EXPECT_EQ(LoadIconA(NULL, pszIcon), seen.box.hIcon) << pszText;
    EXPECT_EQ(buttons, seen.box.buttons) << pszText;
}

TEST_F(SaveAsTest, DialogOpensInTheCurrentFolderAndCancelSaysNothing)
{
    AddMarker();
    FileDialogSeen seen;
    std::string failure = RunSaveAs([&]() -> std::string {
        HWND hDlg = WaitForSaveDialog();
        if (hDlg == NULL)
            return "no save dialog";
        seen = ReadFileDialog(hDlg);
        ClickDialogButton(hDlg, IDCANCEL);
        return ExpectNoMoreBoxes();
    });
    ASSERT_EQ("", failure);
    EXPECT_EQ("Save file as?", seen.title);
    EXPECT_EQ(0, _stricmp(dir.c_str(), seen.folder.c_str())) << seen.folder;
    EXPECT_EQ("", seen.fileName);
    EXPECT_EQ((std::vector<std::string>{"Text-Files", "All-Files"}), seen.types);
    EXPECT_EQ(0, seen.iTypeSelected);
    EXPECT_EQ(hMain, seen.hOwner);
    EXPECT_TRUE(FilesInDir().empty());
    EXPECT_TRUE(HasMarker());
    EXPECT_STREQ("General", MainWindow.CurrentCategory);
}

TEST_F(SaveAsTest, NameWithoutExtensionIsSavedAsTxtWithTheWholeReport)
{
    PressCategory(4);  // the pane shows Disk; the file still gets everything
    AddMarker();
    BoxSeen saved;
    std::string failure = RunSaveAs([&]() -> std::string {
        HWND hDlg = WaitForSaveDialog();
        if (hDlg == NULL)
            return "no save dialog";
        ChooseFileName(hDlg, "my report");
        std::string f = AnswerBox(&saved, IDOK);
        return f.empty() ? ExpectNoMoreBoxes() : f;
    });
    ASSERT_EQ("", failure);
    ExpectBox(saved, "Information saved!", IDI_ASTERISK, {IDOK});
    EXPECT_EQ(std::vector<std::string>{"my report.txt"}, FilesInDir());
    std::string content;
    ASSERT_TRUE(ReadFileBytes(dir + "\\my report.txt", &content));
    ExpectReportFrame(content);
    for (const char* pszName : {"BIOS", "Miscellaneous"}) {
        CategoryLines report = ReportModeLines(dir, pszName, []() {});
        std::vector<std::string> block = ReportCategoryLines(content, pszName);
        ASSERT_FALSE(block.empty());
        block.erase(block.begin());
        EXPECT_TRUE(PaneMatchesReport(block, report)) << pszName;
    }

    // Saving forgot the shown category but left the pane alone.
    EXPECT_STREQ("", MainWindow.CurrentCategory);
    EXPECT_TRUE(HasMarker());
    SendMessageA(hMain, WM_COMMAND, IDC_REFRESH, 0);
    EXPECT_TRUE(WaitForGathers());
    EXPECT_TRUE(Pane().empty()) << "Refresh after a save empties the pane";
    EXPECT_EQ(4, Selected());
    PressCategory(4);
    EXPECT_FALSE(Pane().empty()) << "a press on the highlighted category shows it again";
    EXPECT_STREQ("Disk", MainWindow.CurrentCategory);
}

// Save As chosen again while a save is under way is taken after it, never inside it: its dialog
// opens once the first save's message has been answered, and both files hold the whole report.
TEST_F(SaveAsTest, ASecondSaveAsWhileOneRunsIsTakenAfterIt)
{
    BoxSeen first, second;
    UserThread user([&]() -> std::string {
        HWND hDlg = WaitForSaveDialog();
        if (hDlg == NULL)
            return "no save dialog";
        ChooseFileName(hDlg, "first.txt");
        std::string f = AnswerBox(&first, IDOK);
        if (!f.empty())
            return "first save: " + f;
        hDlg = WaitForSaveDialog();
        if (hDlg == NULL)
            return "no second save dialog";
        ChooseFileName(hDlg, "second.txt");
        f = AnswerBox(&second, IDOK);
        return f.empty() ? ExpectNoMoreBoxes() : "second save: " + f;
    });
    SendMessageA(hMain, WM_COMMAND, IDM_SAVEAS, 0);
    // The first save is under way until this thread looks at its messages again.
    EXPECT_EQ(STEP_GATHERING, MainWindow.iSaveStep);
    SendMessageA(hMain, WM_COMMAND, IDM_SAVEAS, 0);
    EXPECT_TRUE(MainWindow.bSaveAsked) << "the second Save As was not kept for later";
    WaitUntil([&]() { return user.Done(); }, 120000 * EmulatorSlowdown());
    EXPECT_TRUE(WaitForGathers());
    ASSERT_EQ("", user.Finish());
    ExpectBox(first, "Information saved!", IDI_ASTERISK, {IDOK});
    ExpectBox(second, "Information saved!", IDI_ASTERISK, {IDOK});
    EXPECT_EQ((std::vector<std::string>{"first.txt", "second.txt"}), FilesInDir());
    for (const char* pszName : {"first.txt", "second.txt"}) {
        std::string content;
        ASSERT_TRUE(ReadFileBytes(dir + "\\" + pszName, &content));
        ExpectReportFrame(content);
    }
}

TEST_F(SaveAsTest, ExistingFileAsksBeforeItIsReplaced)
{
    struct Case {
        const char* pszName;
        int iAnswer;
        bool bReplaced;
    } cases[] = {{"No keeps the file", IDNO, false}, {"Yes replaces it", IDYES, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string path = dir + "\\existing.txt";
        ASSERT_TRUE(WriteFileBytes(path, "old content\r\n"));
        BoxSeen question, saved;
        std::string failure = RunSaveAs([&]() -> std::string {
            HWND hDlg = WaitForSaveDialog();
            if (hDlg == NULL)
                return "no save dialog";
            ChooseFileName(hDlg, "existing.txt");
            std::string f = AnswerBox(&question, c.iAnswer);
            if (f.empty() && c.bReplaced)
                f = AnswerBox(&saved, IDOK);
            return f.empty() ? ExpectNoMoreBoxes() : f;
        });
        ASSERT_EQ("", failure);
        ExpectBox(question, "File already exist. Overwrite?", IDI_QUESTION, {IDYES, IDNO});
        std::string content;
        ASSERT_TRUE(ReadFileBytes(path, &content));
        if (c.bReplaced) {
            ExpectBox(saved, "Information saved!", IDI_ASTERISK, {IDOK});
            ExpectReportFrame(content);
        } else {
            EXPECT_EQ("old content\r\n", content);
            EXPECT_STREQ("General", MainWindow.CurrentCategory);
        }
    }
}

TEST_F(SaveAsTest, FailuresAreToldAndNeverCalledSaved)
{
    // A link to the Unix device that takes no writes (made by tests/window/setup.sh). Wine
    // reads no attributes of a device, so it does not pass for an existing file.
    std::string devices = ExeDir() + "\\..\\window-devices";
    ASSERT_TRUE(FileExistsAt(devices)) << "run tests/window/setup.sh first: " << devices;
    std::string full = devices + "\\full.txt";
    std::string locked = dir + "\\locked.txt";
    ASSERT_TRUE(WriteFileBytes(locked, "keep me\r\n"));
    ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    // An earlier report on a volume with no room for another.
    std::string volume = SmallVolume("full-volume");
    ASSERT_NE("", volume) << "the small volumes are not mounted (tests/e2e/small-volumes.sh)";
    std::string earlier = volume + "\\earlier.txt";
    ASSERT_TRUE(WriteFileBytes(earlier, "earlier report\r\n"));
    ASSERT_TRUE(FillVolume(volume, "filler.bin"));

    struct Case {
        const char* pszName;
        std::string typed;
        const char* pszMessage;
        bool bAsks;                // the overwrite question comes first
        const char* pszKept;       // what the file must still hold, or null
    } cases[] = {
        {"read-only file", locked, "Failed to open file for write access!", true, "keep me\r\n"},
        {"every write fails", full, "Failed to write the report file!", false, nullptr},
        {"earlier report on a full volume", earlier, "Failed to write the report file!", true,
         "earlier report\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CopyText(MainWindow.CurrentCategory, sizeof(MainWindow.CurrentCategory), "General");
        BoxSeen question, outcome;
        std::string failure = RunSaveAs([&]() -> std::string {
            HWND hDlg = WaitForSaveDialog();
            if (hDlg == NULL)
                return "no save dialog";
            ChooseFileName(hDlg, c.typed);
            std::string f = c.bAsks ? AnswerBox(&question, IDYES) : "";
            if (f.empty())
                f = AnswerBox(&outcome, IDOK);
            return f.empty() ? ExpectNoMoreBoxes() : f;
        });
        ASSERT_EQ("", failure);
        if (c.bAsks) {
            ExpectBox(question, "File already exist. Overwrite?", IDI_QUESTION, {IDYES, IDNO});
        }
        ExpectBox(outcome, c.pszMessage, IDI_HAND, {IDOK});
        if (c.pszKept != nullptr) {
            std::string content;
            ASSERT_TRUE(ReadFileBytes(c.typed, &content));
            EXPECT_EQ(c.pszKept, content);
        }
        // A failed save forgets nothing: Refresh still gathers the shown category.
        EXPECT_STREQ("General", MainWindow.CurrentCategory);
        AddMarker();
        SendMessageA(hMain, WM_COMMAND, IDC_REFRESH, 0);
        EXPECT_TRUE(WaitForGathers());
        EXPECT_FALSE(HasMarker());
        EXPECT_FALSE(Pane().empty()) << "Refresh emptied the pane";
    }
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::vector<std::string> left = FolderEntries(volume);
    EXPECT_EQ((std::vector<std::string>{"earlier.txt", "filler.bin"}), left) << "a file was left behind";
}

// Wine never lets a process have a current folder of MAX_PATH characters or more, so the
// directory call is stood in for. Its unfilled buffer holds a decoy folder that exists: a
// command that used the buffer anyway would open the dialog there.
static std::string DecoyFolder;
static int LongFolderAnswer(char* pszBuf, int iMaxSz)
{
    CopyText(pszBuf, iMaxSz, DecoyFolder.c_str());
    return 300;
}
static int FailingFolderAnswer(char* pszBuf, int iMaxSz)
{
    (void)pszBuf;
    (void)iMaxSz;
    return 0;
}

TEST_F(SaveAsTest, CurrentFolderTooLongOpensTheDialogWithoutIt)
{
    DecoyFolder = MakeTempDir("window-decoy-folder");
    pfnGetSaveDirectory = LongFolderAnswer;
    FileDialogSeen seen;
    BoxSeen saved;
    std::string failure = RunSaveAs([&]() -> std::string {
        HWND hDlg = WaitForSaveDialog();
        if (hDlg == NULL)
            return "no save dialog";
        seen = ReadFileDialog(hDlg);
        ChooseFileName(hDlg, dir + "\\long.txt");
        return AnswerBox(&saved, IDOK);
    });
    pfnGetSaveDirectory = GetCurrentDirectoryPath;
    ASSERT_EQ("", failure);
    EXPECT_NE(0, _stricmp(DecoyFolder.c_str(), seen.folder.c_str())) << "the unfilled buffer was used";
    EXPECT_EQ("Save file as?", seen.title);
    ExpectBox(saved, "Information saved!", IDI_ASTERISK, {IDOK});
    EXPECT_TRUE(FileExistsAt(dir + "\\long.txt"));
}

TEST_F(SaveAsTest, UnreadableCurrentFolderEndsTheCommandSilently)
{
    pfnGetSaveDirectory = FailingFolderAnswer;
    std::string failure = RunSaveAs([&]() -> std::string {
        HWND hAny = WaitForTopWindow(dwThread, "#32770", nullptr, hMain, 1500);
        return hAny == NULL ? "" : "a window came: " + WindowText(hAny);
    });
    pfnGetSaveDirectory = GetCurrentDirectoryPath;
    EXPECT_EQ("", failure);
    EXPECT_TRUE(FilesInDir().empty());
}

// A close while the save is under way hides the window at once and ends it once the file is
// written; a second close changes nothing, and the outcome is not told (only a failure is).
TEST_F(SaveAsTest, ACloseDuringASaveEndsTheWindowOnceTheFileIsWritten)
{
    UserThread user([&]() -> std::string {
        HWND hDlg = WaitForSaveDialog();
        if (hDlg == NULL)
            return "no save dialog";
        ChooseFileName(hDlg, "closed.txt");
        return ExpectNoMoreBoxes();
    });
    SendMessageA(hMain, WM_COMMAND, IDM_SAVEAS, 0);
    ASSERT_EQ(STEP_GATHERING, MainWindow.iSaveStep) << "the save was not under way";
    SendMessageA(hMain, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hMain)) << "the window ended before the save";
    EXPECT_FALSE(IsWindowVisible(hMain)) << "the window stayed on the screen";
    SendMessageA(hMain, WM_COMMAND, IDC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(hMain)) << "a second close ended it before the save";
    EXPECT_TRUE(WaitUntil([&]() { return !IsWindow(hMain); }, 30000 * EmulatorSlowdown()))
        << "the window never ended";
    WaitUntil([&]() { return user.Done(); }, 10000 * EmulatorSlowdown());
    ASSERT_EQ("", user.Finish());
    MainWindowState zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(0, memcmp(&zero, &MainWindow, sizeof(zero))) << "state cleared";
    EXPECT_EQ(std::vector<std::string>{"closed.txt"}, FilesInDir());
    std::string content;
    ASSERT_TRUE(ReadFileBytes(dir + "\\closed.txt", &content));
    ExpectReportFrame(content);
}

// The system with no room for another thread slot from before the first gather: no gather can
// keep its lines, and each comes back as not whole. The window still shows its categories (the
// sections write into the pane as they go), but Save As keeps the earlier file and says it
// could not save, and Copy Whole Report says it could not copy. Runs alone in a process of its
// own (window_no_gather_slot): a slot once had is kept for the life of the process.
class NoGatherSlotTest : public SaveAsTest {
protected:
    std::vector<DWORD> slots;
    void SetUp() override
    {
        if (GetEnvironmentVariableA("CORVALE_TEST_NO_GATHER_SLOT", NULL, 0) == 0)
            GTEST_SKIP() << "runs alone in a process of its own: window_no_gather_slot";
        for (int i = 0; i < 100000; i++) {
            DWORD dwSlot = TlsAlloc();
            if (dwSlot == TLS_OUT_OF_INDEXES)
                break;
            slots.push_back(dwSlot);
        }
        SaveAsTest::SetUp();
    }
    void TearDown() override
    {
        SaveAsTest::TearDown();
        for (DWORD dwSlot : slots)
            TlsFree(dwSlot);
    }
};

static bool PutClipboardSentinel(HWND hOwner, const char* pszText)
{
    if (!WaitUntil([&]() { return OpenClipboard(hOwner) != FALSE; }, 5000))
        return false;
    EmptyClipboard();
    HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE, strlen(pszText) + 1);
    memcpy(GlobalLock(hMem), pszText, strlen(pszText) + 1);
    GlobalUnlock(hMem);
    bool bPut = SetClipboardData(CF_TEXT, hMem) != NULL;
    CloseClipboard();
    return bPut;
}

static std::string ClipboardText(HWND hOwner)
{
    std::string text;
    if (!WaitUntil([&]() { return OpenClipboard(hOwner) != FALSE; }, 5000))
        return "(the clipboard could not be opened)";
    HANDLE hText = GetClipboardData(CF_TEXT);
    const char* p = hText != NULL ? (const char*)GlobalLock(hText) : nullptr;
    if (p != nullptr) {
        text = p;
        GlobalUnlock(hText);
    }
    CloseClipboard();
    return text;
}

TEST_F(NoGatherSlotTest, GathersAreNotWholeAndSaveAndCopySaySo)
{
    ASSERT_LT(0u, slots.size());
    GatheredLines lines = {};
    EXPECT_FALSE(GatherCategory(&lines, "BIOS")) << "a gather ran: the slot was had before";
    EXPECT_TRUE(lines.bLost) << "the lines do not say they are not whole";
    EXPECT_FALSE(WriteGatheredLines(&lines, hPane, FALSE));
    std::string earlier = dir + "\\earlier.txt";
    ASSERT_TRUE(WriteFileBytes(earlier, "earlier report\r\n"));
    EXPECT_EQ(SAVE_WRITE_FAILED, WriteReportLines(earlier.c_str(), &lines));
    FreeGatheredLines(&lines);
    EXPECT_FALSE(Pane().empty()) << "General is shown all the same";

    BoxSeen question, outcome;
    std::string failure = RunSaveAs([&]() -> std::string {
        HWND hDlg = WaitForSaveDialog();
        if (hDlg == NULL)
            return "no save dialog";
        ChooseFileName(hDlg, "earlier.txt");
        std::string f = AnswerBox(&question, IDYES);
        if (f.empty())
            f = AnswerBox(&outcome, IDOK);
        return f.empty() ? ExpectNoMoreBoxes() : f;
    });
    ASSERT_EQ("", failure);
    ExpectBox(outcome, "Failed to write the report file!", IDI_HAND, {IDOK});
    std::string content;
    ASSERT_TRUE(ReadFileBytes(earlier, &content));
    EXPECT_EQ("earlier report\r\n", content) << "the earlier file was not kept";
    EXPECT_EQ(std::vector<std::string>{"earlier.txt"}, FilesInDir());

    HWND hOwner = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(PutClipboardSentinel(hOwner, "-- not copied --"));
    BoxSeen copyFailed;
    UserThread user([&]() -> std::string {
        std::string f = AnswerBox(&copyFailed, IDOK);
        return f.empty() ? ExpectNoMoreBoxes() : f;
    });
    SendMessageA(hMain, WM_COMMAND, IDM_COPYREPORT, 0);
    WaitUntil([&]() { return user.Done(); }, 60000 * EmulatorSlowdown());
    EXPECT_TRUE(WaitForGathers()) << "the copy never ended";
    ASSERT_EQ("", user.Finish());
    ExpectBox(copyFailed, "Could not copy to the clipboard.", IDI_HAND, {IDOK});
    EXPECT_EQ("-- not copied --", ClipboardText(hOwner)) << "something was copied";
    DestroyWindow(hOwner);
}
