// Vextal_FatalError: the stop for a broken caller contract (a buffer too small). Shows one
// system-modal error box naming the failed check, then ends the process. Never returns.
#pragma once

// Exit code of a process ended by the fatal error report.
#define FATAL_ERROR_EXIT_CODE 3

[[noreturn]] void ShowFatalError(const char* pszProcedure, const char* pszSourceFile,
                                 const char* pszBuildDate, const char* pszBuildTime,
                                 const char* pszExpression, int iLine, const char* pszMessage);

// Builds the report text (exposed so that tests can compare it without showing a box).
void FormatFatalErrorText(char* pszBuf, int iMaxSz, const char* pszProcedure,
                          const char* pszSourceFile, const char* pszBuildDate,
                          const char* pszBuildTime, const char* pszExpression, int iLine,
                          const char* pszMessage);
