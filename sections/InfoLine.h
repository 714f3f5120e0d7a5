// What every report section writes through, and the sizes of the lines it makes. The sink
// sends each line into the gather its thread runs, or to the report file or the report pane;
// a section knows none of them. The report driver opens and closes the file.
#pragma once

#include <windows.h>

// A section routine: every line goes to the report file when toFile is non-zero, otherwise
// to the end of the report list box hList.
typedef BOOL (*SectionRoutine)(BYTE toFile, HWND hList);

// Writes one line. This is the one place that decides where a line goes: on a thread that
// runs a gather (GatherLines), into the gather's lines; otherwise, with toFile set, the text
// and CR LF to the open report file, and with it clear, a new last item of hList under the
// item cap.
void WriteInfoLine(HWND hList, const char* pszText, BYTE toFile);

// The lines a gather hands back, in the order they were written, each ended by its
// terminator. Zero-filled before the first gather; a gather into lines that hold some adds
// to them.
struct GatheredLines {
    char* pText;
    int iUsed;
    int iSize;
    // Not whole: memory ran out for a line, or a gather into them could not run. The one
    // mark of it: whatever writes, shows or copies them asks here.
    bool bLost;
};

typedef void (*GatherRoutine)(void* pContext);

// Runs pfnGather(pContext) on the calling thread, every line written on this thread meanwhile
// going into *pLines; other threads' lines go where they would have gone. Each thread keeps
// its own gather, so gathers on several threads at once do not meet. When the system has no
// room for the gather's thread slot, pfnGather does not run and the lines are marked as not
// whole, as when memory ran out for one. Returns whether they are whole (!pLines->bLost).
BOOL GatherLines(GatheredLines* pLines, GatherRoutine pfnGather, void* pContext);

// Writes the lines in order as WriteInfoLine(hList, line, toFile) would. FALSE, writing
// nothing, when they are not whole.
BOOL WriteGatheredLines(const GatheredLines* pLines, HWND hList, BYTE toFile);
void FreeGatheredLines(GatheredLines* pLines);

// The report file the lines with toFile go to: written through Vextal_SafeFile, so that only a
// whole report takes the place of the file at pszPath (the new file beside it is named
// pszTempPrefix, four hex digits and ".tmp"). Lines written while no file is open are dropped.
// CloseInfoFile writes what is still buffered and is false when any write or the close
// failed; the file that was there is then left as it was.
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
