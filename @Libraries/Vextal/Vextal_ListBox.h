// Vextal_ListBox: small operations on standard list box controls. Insertions keep at most
// a cap of items (the oldest go first) and scroll the last item into view; reading an item
// into a buffer that is too small ends the process through the fatal error report.
#pragma once

#include <windows.h>

// The item cap used for every report line.
#define LISTBOX_ITEM_CAP 10240

// Inserts at iItemPos (-1: at the end), then trims from the top to iMaxItems and selects
// and scrolls to the last item. Returns the item count after, or 0 for a null handle.
int InsertListBoxItem(HWND hWnd, const char* pszText, int iMaxItems, int iItemPos);
// InsertListBoxItem with the cap LISTBOX_ITEM_CAP.
int AddListBoxItem(HWND hWnd, const char* pszText, int iItemPos);
// Empties the list box; returns how many items it held.
int ClearListBox(HWND hWnd);
// Selects item iItemPos; returns the item count.
int SelectListBoxItem(HWND hWnd, int iItemPos);
// Index of the selected item, or -1 (LB_ERR) when none is selected.
int CurrentListBoxItem(HWND hWnd);
// Length of an item's text without its terminator; -1 for an index that does not exist.
int GetListBoxItemLength(HWND hWnd, int iItemPos);
// Copies the selected item's text into pszBuf (capacity iMaxSz, terminator included) and
// returns its length; 0 and the buffer untouched when nothing is selected.
int GetListBoxItemText(char* pszBuf, int iMaxSz, HWND hWnd);
