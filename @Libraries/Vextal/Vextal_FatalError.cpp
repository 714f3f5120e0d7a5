// Vextal_FatalError: the fatal error report.
#include "Vextal_FatalError.h"
#include "Vextal_Format.h"

#include <windows.h>

void FormatFatalErrorText(char* pszBuf, int iMaxSz, const char* pszProcedure,
                          const char* pszSourceFile, const char* pszBuildDate,
                          const char* pszBuildTime, const char* pszExpression, int iLine,
                          const char* pszMessage)
{
    // The second sentence ends in a tab and a lone line feed before CR LF: that is the
    // blank line the box shows above "Procedure:".
    FormatText(pszBuf, iMaxSz,
               "A fatal error has occured and the application must terminate.\r\n"
               "\tPlease take note of the following error message and conditions.\t\n\r\n"
               "Procedure: %s\r\n"
               "Source File: %s\r\n"
               "Build Date/Time: %s (%s)\r\n"
               "Expression: \"%s\"\r\n"
               "Line: %d\r\n"
               "\r\n"
               "%s",
               pszProcedure, pszSourceFile, pszBuildDate, pszBuildTime, pszExpression, iLine,
               pszMessage);
}

void ShowFatalError(const char* pszProcedure, const char* pszSourceFile,
                    const char* pszBuildDate, const char* pszBuildTime,
                    const char* pszExpression, int iLine, const char* pszMessage)
{
    char szText[2048];
    FormatFatalErrorText(szText, sizeof(szText), pszProcedure, pszSourceFile, pszBuildDate,
                         pszBuildTime, pszExpression, iLine, pszMessage);
    MessageBoxA(NULL, szText, "Fatal Application Error!", MB_SYSTEMMODAL | MB_ICONERROR);
    ExitProcess(FATAL_ERROR_EXIT_CODE);
}
