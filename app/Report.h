// The report driver: the six categories, the sections each one runs, and the report file
// format.
#pragma once

#include "InfoLine.h"  // SectionRoutine and the line sink

#include <windows.h>

// The category names in report order, closed by a null entry.
extern const char* const InfoCategories[];

// The prefix of the new file a report is written into before it takes the target's name.
#define REPORT_TEMP_PREFIX "crv"

// A category's header line in the report file: "[General Information]".
void FormatCategoryHeader(char* pszBuf, int iMaxSz, const char* pszName);

// Report mode, as it begins: starts every drive's calls and Socket, in line on one thread (the
// first call in that line lists the drives and starts the rest), and the display driver on
// another, so that their answers come while the categories before them are gathered. The
// next whole report to a file writes them in their turn, the same lines in the same order.
void StartReportEarly();

// Report mode, at its end: waits until the display driver's start that StartReportEarly began
// is over. A thread cut off in the middle of it by the process's end can leave the driver's
// own locks held, and under Wine the end of the process then waits for ever.
void WaitForReportEarly();

// Writes one category: into the report file with its header, or into the emptied list box.
// A name that matches no category runs no section.
BOOL ShowInformation(BYTE toFile, HWND hList, const char* pszName);

// How a save ended: a caller told of a failure can tell a file that never opened from one
// whose writes or close failed.
enum SaveOutcome { SAVE_WRITTEN, SAVE_OPEN_FAILED, SAVE_WRITE_FAILED };

// Writes the whole report to pszPath, replacing any file there, and says how it ended. On
// a failure a file that was there is left as it was (a device, or a file written in place
// where no new file could be made beside it, keeps what reached it; a replacement that failed
// after the old file was moved away keeps the new report under its temporary name).
SaveOutcome WriteReportFile(const char* pszPath);

// WriteReportFile's yes-or-no form: TRUE only when the whole report was written.
BOOL SaveInformation(const char* pszPath);

// Report mode's save: SaveInformation with the report file opened first, then
// StartReportEarly, the whole report, and WaitForReportEarly. A report that cannot be opened
// starts nothing.
BOOL SaveReportEarly(const char* pszPath);

// The report file on its own, for writing single categories: WriteReportFile is
// OpenReportFile, the whole report, CloseReportFile. CloseReportFile is false when any write
// or the close failed, and then leaves the file that was there as it was.
BOOL OpenReportFile(const char* pszPath);
BOOL CloseReportFile();

// Puts every category name, in report order, at the end of hList.
BOOL FillCategoryList(HWND hList);
