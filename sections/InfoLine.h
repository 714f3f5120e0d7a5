// What every report section writes through, and the sizes of the lines it makes. The sink
// sends each line to the report file or to the report pane; a section knows neither. The
// report driver opens and closes the file around the sections it runs.
#pragma once

#include <windows.h>

// A section routine: every line goes to the report file when toFile is non-zero, otherwise
// to the end of the report list box hList.
typedef BOOL (*SectionRoutine)(BYTE toFile, HWND hList);

// Writes one line: with toFile set, the text and CR LF to the open report file; otherwise
// a new last item of hList under the item cap.
void WriteInfoLine(HWND hList, const char* pszText, BYTE toFile);

// The report file the lines with toFile go to: written through Vextal_SafeFile, so that only a
// whole report takes the place of the file at pszPath (the new file beside it is named
// pszTempPrefix, four hex digits and ".tmp"). Lines written while no file is open are dropped.
// CloseInfoFile writes what is still buffered and is false when any write or the close
// failed; the file that was there is then left as it was.
// A section run ahead of its turn on another thread: between BeginLineCapture and
// EndLineCapture, every line that thread writes is kept in the capture (zero-filled at first)
// instead of going to the file or the pane; WriteCapturedLines writes them later, in order,
// as WriteInfoLine would have. One capture at a time. WriteCapturedLines is FALSE, and writes
// nothing, when memory ran out for a line: the section must then run again.
struct LineCapture {
    DWORD dwThreadId;
    char* pText;  // the lines, each ended by its terminator
    int iUsed;
    int iSize;
    bool bLost;
};
void BeginLineCapture(LineCapture* pCapture);
void EndLineCapture(LineCapture* pCapture);
BOOL WriteCapturedLines(const LineCapture* pCapture, HWND hList, BYTE toFile);
void FreeLineCapture(LineCapture* pCapture);

BOOL OpenInfoFile(const char* pszPath, const char* pszTempPrefix);
BOOL CloseInfoFile();

// Line buffers, in characters with the terminator. Every line is formatted into its buffer
// with the bounded formatter and cut to fit.
// - Lines of facts whose length is known (numbers, metrics, the words True and False, names
//   of at most 255 characters): SHORT_LINE_SIZE, formatted with one character to spare
//   (SHORT_LINE_SIZE - 1), so such a line never holds more than 254 characters.
// - Lines that carry a text the system hands over whole (registry values, folders, the search
//   path, volume names): LONG_LINE_SIZE.
// - A registry text read for a line: REGISTRY_TEXT_SIZE, one byte more than the 1024 offered
//   to the query, so data that fills all 1024 without a terminator still ends inside.
#define SHORT_LINE_SIZE 256
#define LONG_LINE_SIZE 1024
#define REGISTRY_TEXT_SIZE (1024 + 1)
