// List box helpers on real list boxes in a hidden window.
#include "TestSupport.h"
#include "Vextal_ListBox.h"

#include <gtest/gtest.h>

#include <string>

// Fills the list box quickly with "item N" texts, bypassing the helper under test.
static void FillItems(HWND hList, int iCount)
{
    SendMessageA(hList, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < iCount; i++) {
        std::string text = "item " + std::to_string(i);
        SendMessageA(hList, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)text.c_str());
    }
    SendMessageA(hList, WM_SETREDRAW, TRUE, 0);
}

static bool IsItemFullyVisible(HWND hList, int iItem)
{
    RECT rcItem, rcClient;
    SendMessageA(hList, LB_GETITEMRECT, (WPARAM)iItem, (LPARAM)&rcItem);
    GetClientRect(hList, &rcClient);
    return rcItem.top >= rcClient.top && rcItem.bottom <= rcClient.bottom;
}

TEST(ListBox, AddAppendsInOrderEvenWithSortStyle)
{
    TestListBox box(LBS_SORT | LBS_NOTIFY | WS_VSCROLL);
    EXPECT_EQ(1, AddListBoxItem(box.hList, "zeta", -1));
    EXPECT_EQ(2, AddListBoxItem(box.hList, "alpha", -1));
    EXPECT_EQ(3, AddListBoxItem(box.hList, "mid", -1));
    EXPECT_EQ((std::vector<std::string>{"zeta", "alpha", "mid"}), ListBoxItems(box.hList));
    EXPECT_EQ(2, CurrentListBoxItem(box.hList));
}

TEST(ListBox, NullHandleIsRefused)
{
    EXPECT_EQ(0, InsertListBoxItem(NULL, "x", 10, -1));
    EXPECT_EQ(0, AddListBoxItem(NULL, "x", -1));
}

TEST(ListBox, CapKeepsNewestItemsAndScrollsToLast)
{
    TestListBox box;
    FillItems(box.hList, LISTBOX_ITEM_CAP - 1);

    // Below the cap nothing is removed.
    EXPECT_EQ(LISTBOX_ITEM_CAP, AddListBoxItem(box.hList, "last below cap", -1));
    EXPECT_EQ("item 0", ListBoxItems(box.hList).front());

    // At the cap the oldest item goes.
    EXPECT_EQ(LISTBOX_ITEM_CAP, AddListBoxItem(box.hList, "newest", -1));
    std::vector<std::string> items = ListBoxItems(box.hList);
    ASSERT_EQ((size_t)LISTBOX_ITEM_CAP, items.size());
    EXPECT_EQ("item 1", items.front());
    EXPECT_EQ("newest", items.back());
    EXPECT_EQ(LISTBOX_ITEM_CAP - 1, CurrentListBoxItem(box.hList));
    EXPECT_TRUE(IsItemFullyVisible(box.hList, LISTBOX_ITEM_CAP - 1));
}

TEST(ListBox, InsertAtZeroAtCapRemovesTheNewItem)
{
    TestListBox box;
    FillItems(box.hList, LISTBOX_ITEM_CAP);
    std::vector<std::string> before = ListBoxItems(box.hList);
    SendMessageA(box.hList, LB_SETTOPINDEX, 0, 0);

    EXPECT_EQ(LISTBOX_ITEM_CAP, AddListBoxItem(box.hList, "inserted first", 0));
    EXPECT_EQ(before, ListBoxItems(box.hList));
    EXPECT_EQ(LISTBOX_ITEM_CAP - 1, CurrentListBoxItem(box.hList));
    EXPECT_TRUE(IsItemFullyVisible(box.hList, LISTBOX_ITEM_CAP - 1));
}

TEST(ListBox, SmallCapTrimsFromTheTop)
{
    TestListBox box;
    for (int i = 0; i < 5; i++)
        InsertListBoxItem(box.hList, std::to_string(i).c_str(), 3, -1);
    EXPECT_EQ((std::vector<std::string>{"2", "3", "4"}), ListBoxItems(box.hList));
    // Inserted in the middle: still the top item goes.
    EXPECT_EQ(3, InsertListBoxItem(box.hList, "m", 3, 1));
    EXPECT_EQ((std::vector<std::string>{"m", "3", "4"}), ListBoxItems(box.hList));
}

TEST(ListBox, ClearSelectAndLength)
{
    TestListBox box;
    EXPECT_EQ(0, ClearListBox(box.hList));
    FillItems(box.hList, 4);
    EXPECT_EQ(4, SelectListBoxItem(box.hList, 2));
    EXPECT_EQ(2, CurrentListBoxItem(box.hList));
    EXPECT_EQ(6, GetListBoxItemLength(box.hList, 2));
    EXPECT_EQ(-1, GetListBoxItemLength(box.hList, 9));
    EXPECT_EQ(4, ClearListBox(box.hList));
    EXPECT_EQ(0, (int)SendMessageA(box.hList, LB_GETCOUNT, 0, 0));
    EXPECT_EQ(-1, CurrentListBoxItem(box.hList));
}

TEST(ListBox, GetItemTextCopiesWhatFits)
{
    TestListBox box;
    std::string longest(254, 'x');
    AddListBoxItem(box.hList, longest.c_str(), -1);
    char szBuf[300];
    memset(szBuf, '#', sizeof(szBuf));
    EXPECT_EQ(254, GetListBoxItemText(szBuf, 255, box.hList));
    EXPECT_EQ(longest, std::string(szBuf));
    EXPECT_EQ('#', szBuf[255]);

    AddListBoxItem(box.hList, "", -1);
    EXPECT_EQ(0, GetListBoxItemText(szBuf, 255, box.hList));
}

TEST(ListBox, GetItemTextWithoutSelectionLeavesBuffer)
{
    TestListBox box;
    FillItems(box.hList, 3);
    SendMessageA(box.hList, LB_SETCURSEL, (WPARAM)-1, 0);
    char szBuf[16] = "untouched";
    EXPECT_EQ(0, GetListBoxItemText(szBuf, sizeof(szBuf), box.hList));
    EXPECT_STREQ("untouched", szBuf);
}
