// The report driver: the six categories, the sections each one runs, the one line sink
// every section writes through, and the report file format.
#pragma once

#include <windows.h>

// A section routine: every line goes to the report file when toFile is non-zero, otherwise
// to the end of the report list box hList.
typedef BOOL (*SectionRoutine)(BYTE toFile, HWND hList);

// The category names in report order, closed by a null entry.
extern const char* const InfoCategories[];

// Writes one line: with toFile set, the text and CR LF to the open report file; otherwise
// a new last item of hList under the item cap.
void WriteInfoLine(HWND hList, const char* pszText, BYTE toFile);

// Writes one category: into the report file with its header, or into the emptied list box.
// A name that matches no category runs no section.
BOOL ShowInformation(BYTE toFile, HWND hList, const char* pszName);

// Writes the whole report to pszPath, replacing any file there. False when the file could
// not be opened, or when a write or the close failed; a file that was there is then left as
// it was (a device, or a file written in place where no new file could be made beside it,
// keeps what reached it). Empties the main window's CurrentCategory only when it succeeds.
BOOL SaveInformation(const char* pszPath);

// How the last SaveInformation ended, so that a caller given FALSE can tell a file that
// never opened from one whose writes or close failed.
enum SaveOutcome { SAVE_WRITTEN, SAVE_OPEN_FAILED, SAVE_WRITE_FAILED };
SaveOutcome LastSaveOutcome();

// The report file on its own, for writing single categories: SaveInformation is
// OpenReportFile, the whole report, CloseReportFile. CloseReportFile is false when any write
// or the close failed, and then leaves the file that was there as it was.
BOOL OpenReportFile(const char* pszPath);
BOOL CloseReportFile();

// Puts every category name, in report order, at the end of hList.
BOOL FillCategoryList(HWND hList);
