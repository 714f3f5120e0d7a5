// The main window made from the real template 100 with the real MainDialogProc, in this
// process, in a fresh current folder of its own. Modeless (CreateDialogParamA), so that the
// test thread can drive it with the messages a user's actions send.
#pragma once

#include "App.h"
#include "MainWindow.h"
#include "TestSupport.h"
#include "WindowDriver.h"
#include "resource.h"

#include <gtest/gtest.h>

// The six categories in the order of the category list.
static const char* const Categories[] = {"General", "BIOS", "Socket",
                                         "Environment", "Disk", "Miscellaneous"};

class MainWindowTest : public ::testing::Test {
protected:
    HWND hMain = NULL;
    HWND hCategories = NULL;
    HWND hPane = NULL;
    std::string dir;

    void SetUp() override
    {
        AppInstance = GetModuleHandleA(NULL);
        LoadAppStrings();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = MakeTempDir(std::string("window-") + info->name());
        GetCurrentDirectoryA(sizeof(szOldDir), szOldDir);
        SetCurrentDirectoryA(dir.c_str());
        OpenMainWindow();
    }

    void TearDown() override
    {
        if (hMain != NULL && IsWindow(hMain))
            DestroyWindow(hMain);
        SetCurrentDirectoryA(szOldDir);
    }

    void OpenMainWindow()
    {
        hMain = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_MAIN), NULL, MainDialogProc, 0);
        ASSERT_NE(nullptr, hMain) << "error " << GetLastError();
        hCategories = GetDlgItem(hMain, IDC_CATEGORYLIST);
        hPane = GetDlgItem(hMain, IDC_REPORTLIST);
        ASSERT_TRUE(WaitForGathers()) << "General never came";
    }

    // Runs the window's messages until nothing it gathers is still out: the pane shows the
    // category last asked for, and a save or a copy has ended. True at once when a command
    // started no gather.
    bool WaitForGathers(DWORD dwTimeoutMs = 30000)
    {
        return WaitUntil(
            []() {
                return MainWindow.lPickTicket == 0 && MainWindow.iSaveStep == STEP_NONE &&
                       MainWindow.iCopyStep == STEP_NONE && !MainWindow.bSaveAsked &&
                       !MainWindow.bCopyAsked;
            },
            dwTimeoutMs * EmulatorSlowdown());
    }

    // A left-button press and release on a category item, as the list box receives them,
    // and the wait for what it gathers.
    void PressCategory(int iItem, UINT uMsg = WM_LBUTTONDOWN)
    {
        PressCategoryOnly(iItem, uMsg);
        EXPECT_TRUE(WaitForGathers()) << Categories[iItem] << " never came";
    }
    void PressCategoryOnly(int iItem, UINT uMsg = WM_LBUTTONDOWN)
    {
        RECT rc;
        SendMessageA(hCategories, LB_GETITEMRECT, (WPARAM)iItem, (LPARAM)&rc);
        LPARAM lPoint = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        SendMessageA(hCategories, uMsg, MK_LBUTTON, lPoint);
        SendMessageA(hCategories, WM_LBUTTONUP, 0, lPoint);
    }

    std::vector<std::string> Pane() { return ListBoxItems(hPane); }

    // A line no section writes: it stays only while nothing refills the pane.
    // (At the end: the pane has LBS_SORT, which LB_ADDSTRING would honour.)
    void AddMarker() { SendMessageA(hPane, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)"-- marker --"); }
    bool HasMarker()
    {
        std::vector<std::string> pane = Pane();
        return !pane.empty() && pane.back() == "-- marker --";
    }

    int Selected() { return (int)SendMessageA(hCategories, LB_GETCURSEL, 0, 0); }

private:
    char szOldDir[MAX_PATH * 2] = "";
};

