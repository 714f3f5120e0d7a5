// Copying from the main window onto the clipboard: the category shown in the report pane, or
// the whole report, each as the report file holds it.
#pragma once

#include "InfoLine.h"  // GatheredLines

#include <windows.h>

// The shown category: its header line, the empty line, then every line of hPane, each with
// CR LF. pszCategory names what the pane shows; nothing is copied when it is empty.
bool CopyShownCategory(HWND hOwner, HWND hPane, const char* pszCategory);

// The whole report, gathered (GatherReport) away from the window's thread: the same bytes that
// a report file gets. Lines that are not whole are not copied; a failure says so.
bool CopyReportLines(HWND hOwner, const GatheredLines* pLines);
