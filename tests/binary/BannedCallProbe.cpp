// A source file of the program that makes one banned call, chosen by PROBE_<name>: built by
// banned-calls.sh with the program's own flags, it must not compile. With no PROBE_ it makes
// the bounded call instead and must compile, so a failure is the ban's and not the file's.
#include "Vextal_Format.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

void Probe(char* pszBuf, const char* pszText, va_list args)
{
    (void)args;
#if defined(PROBE_sprintf)
    sprintf(pszBuf, "%s", pszText);
#elif defined(PROBE_vsprintf)
    vsprintf(pszBuf, pszText, args);
#elif defined(PROBE_strcpy)
    strcpy(pszBuf, pszText);
#elif defined(PROBE_strcat)
    strcat(pszBuf, pszText);
#elif defined(PROBE_gets)
    gets(pszBuf);
#elif defined(PROBE_wsprintfA)
    wsprintfA(pszBuf, "%s", pszText);
#elif defined(PROBE_wsprintf)
    wsprintf(pszBuf, "%s", pszText);
#elif defined(PROBE_lstrcpyA)
    lstrcpyA(pszBuf, pszText);
#elif defined(PROBE_lstrcpy)
    lstrcpy(pszBuf, pszText);
#elif defined(PROBE_lstrcatA)
    lstrcatA(pszBuf, pszText);
#elif defined(PROBE_lstrcat)
    lstrcat(pszBuf, pszText);
#else
    FormatText(pszBuf, 16, "%s", pszText);
#endif
}
