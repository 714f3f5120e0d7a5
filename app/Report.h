// The report driver: the six categories, the sections each one runs, the report file format,
// and the gathers that every request runs through.
#pragma once

#include "InfoLine.h"  // SectionRoutine, the line sink and the gathered lines

#include <windows.h>

struct BackgroundCall;

// The category names in report order, closed by a null entry.
extern const char* const InfoCategories[];
#define CATEGORY_COUNT 6

// A category name as the window reads it from the category list: 255 characters offered
// (the item's text must fit with its terminator, or the list box helper stops the program)
// into a buffer of 256.
#define CATEGORY_TEXT_SIZE 256

// The prefix of the new file a report is written into before it takes the target's name.
#define REPORT_TEMP_PREFIX "crv"

// A category's header line in the report file: "[General Information]".
void FormatCategoryHeader(char* pszBuf, int iMaxSz, const char* pszName);

// Report mode's work started as it begins, so that slow answers come while the categories
// before them are gathered: the first call in the background line starts the calls of the
// categories that have some to start (the drives) and gathers ahead those that wait on the
// system (Socket); another thread starts the display driver. A whole report given it writes
// them in their turn, the same lines in the same order. Lives on its starter's stack: zero it,
// start it, hand it to one report, wait for it.
struct EarlyReport {
    BackgroundCall* pLineStart;              // the first call in line, until it has run
    BackgroundCall* pAhead[CATEGORY_COUNT];  // categories gathered ahead, by position
    HANDLE hDisplay;                         // the thread that starts the display driver
};
void StartReportEarly(EarlyReport* pEarly);
// Waits until the display driver's start is over and lets go of what the report did not
// take. A thread cut off in the middle of that start by the process's end can leave the
// driver's own locks held, and under Wine the end of the process then waits for ever.
void WaitForReportEarly(EarlyReport* pEarly);

// Gathers, on the calling thread. The lines come back in *pLines (zero-filled, freed by the
// caller with FreeGatheredLines); FALSE when they are not whole.
// - One category as the pane shows it: no header, each section followed by an empty line. A
//   name that matches no category gives no lines.
BOOL GatherCategory(GatheredLines* pLines, const char* pszName);
// - The whole report as the report file holds it: separators, headers, every category.
//   pEarly: report mode's early work, or null.
BOOL GatherReport(GatheredLines* pLines, EarlyReport* pEarly);

// One category's block of the report file: its header, the empty line and its sections'
// lines, written where WriteInfoLine sends them. pEarly as for GatherReport.
void WriteCategoryBlock(int iCategory, EarlyReport* pEarly);

// Replaces what the pane hList shows by a category's gathered lines.
void ShowGatheredCategory(HWND hList, const GatheredLines* pLines);

// Writes one category: into the report file with its header, or into the emptied list box.
// A name that matches no category runs no section.
BOOL ShowInformation(BYTE toFile, HWND hList, const char* pszName);

// How a save ended: a caller told of a failure can tell a file that never opened from one
// whose writes or close failed.
enum SaveOutcome { SAVE_WRITTEN, SAVE_OPEN_FAILED, SAVE_WRITE_FAILED };

// Writes the whole report to pszPath, replacing any file there, and says how it ended. The
// file is opened first: one that cannot be opened costs no gather. On a failure a file that
// was there is left as it was (a device, or a file written in place where no new file could
// be made beside it, keeps what reached it; a replacement that failed after the old file was
// moved away keeps the new report under its temporary name).
SaveOutcome WriteReportFile(const char* pszPath);

// Writes a whole report gathered before into pszPath, as WriteReportFile does. Lines that are
// not whole are never written: the file at pszPath is left as it was (SAVE_WRITE_FAILED).
SaveOutcome WriteReportLines(const char* pszPath, const GatheredLines* pLines);

// WriteReportFile's yes-or-no form: TRUE only when the whole report was written.
BOOL SaveInformation(const char* pszPath);

// Report mode's save: the report file opened first, then StartReportEarly, the whole report,
// and WaitForReportEarly. A report that cannot be opened starts nothing.
BOOL SaveReportEarly(const char* pszPath);

// The report file on its own, for writing single categories: WriteReportFile is
// OpenReportFile, the whole report, CloseReportFile. CloseReportFile is false when any write
// or the close failed, and then leaves the file that was there as it was.
BOOL OpenReportFile(const char* pszPath);
BOOL CloseReportFile();

// Puts every category name, in report order, at the end of hList.
BOOL FillCategoryList(HWND hList);
