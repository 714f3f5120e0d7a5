/* A DLL planted under a system DLL's name (comdlg32.dll) beside a program or in its current
   folder: it exports the routine that the program looks up, and a marker by which a test
   tells it from the system's own. */
__declspec(dllexport) int GetSaveFileNameA(void* pInfo)
{
    (void)pInfo;
    return 0;
}

__declspec(dllexport) int CorvalePlantedMarker(void)
{
    return 1;
}
