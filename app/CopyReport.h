// Copying from the main window onto the clipboard: the category shown in the report pane, or
// the whole report, each as the report file holds it.
#pragma once

#include <windows.h>

// The shown category: its header line, the empty line, then every line of hPane, each with
// CR LF. pszCategory names what the pane shows; nothing is copied when it is empty.
bool CopyShownCategory(HWND hOwner, HWND hPane, const char* pszCategory);

// The whole report, gathered afresh: the same bytes that a report file gets.
bool CopyWholeReport(HWND hOwner);
