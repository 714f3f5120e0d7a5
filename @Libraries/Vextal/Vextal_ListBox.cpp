// Vextal_ListBox: list box helpers.
#include "Vextal_ListBox.h"
#include "Vextal_FatalError.h"

int InsertListBoxItem(HWND hWnd, const char* pszText, int iMaxItems, int iItemPos)
{
    if (hWnd == NULL)
        return 0;
    // LB_INSERTSTRING never sorts, even with LBS_SORT: items keep the order they came in.
    SendMessageA(hWnd, LB_INSERTSTRING, (WPARAM)iItemPos, (LPARAM)pszText);
    int iCount = (int)SendMessageA(hWnd, LB_GETCOUNT, 0, 0);
    while (iCount > iMaxItems) {
        SendMessageA(hWnd, LB_DELETESTRING, 0, 0);
        iCount = (int)SendMessageA(hWnd, LB_GETCOUNT, 0, 0);
    }
    int iLast = (int)SendMessageA(hWnd, LB_GETCOUNT, 0, 0);
    SendMessageA(hWnd, LB_SETCURSEL, (WPARAM)(iLast - 1), 0);
    // With lParam 0 the caret item is scrolled until it is fully visible.
    SendMessageA(hWnd, LB_SETCARETINDEX, (WPARAM)(iLast - 1), 0);
    return iLast;
}

int AddListBoxItem(HWND hWnd, const char* pszText, int iItemPos)
{
    return InsertListBoxItem(hWnd, pszText, LISTBOX_ITEM_CAP, iItemPos);
}

int ClearListBox(HWND hWnd)
{
    int iCount = (int)SendMessageA(hWnd, LB_GETCOUNT, 0, 0);
    SendMessageA(hWnd, LB_RESETCONTENT, 0, 0);
    return iCount;
}

int SelectListBoxItem(HWND hWnd, int iItemPos)
{
    SendMessageA(hWnd, LB_SETCURSEL, (WPARAM)iItemPos, 0);
    return (int)SendMessageA(hWnd, LB_GETCOUNT, 0, 0);
}

int CurrentListBoxItem(HWND hWnd)
{
    return (int)SendMessageA(hWnd, LB_GETCURSEL, 0, 0);
}

int GetListBoxItemLength(HWND hWnd, int iItemPos)
{
    return (int)SendMessageA(hWnd, LB_GETTEXTLEN, (WPARAM)iItemPos, 0);
}

int GetListBoxItemText(char* pszBuf, int iMaxSz, HWND hWnd)
{
    int iItemPos = CurrentListBoxItem(hWnd);
    if (iItemPos < 0)
        return 0;
    if (GetListBoxItemLength(hWnd, iItemPos) >= iMaxSz)
        ShowFatalError("GetListBoxItemText", "..\\@Libraries\\Vextal\\Vextal_ListBox", __DATE__,
                       __TIME__, "GetListBoxItemLength(hWnd, iItemPos) >= iMaxSz", 148,
                       "Buffer too small.");
    return (int)SendMessageA(hWnd, LB_GETTEXT, (WPARAM)iItemPos, (LPARAM)pszBuf);
}
