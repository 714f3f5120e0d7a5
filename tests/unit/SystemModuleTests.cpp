// System DLL routines loaded on first use.
#include "../general/ScopedRegistryValue.h"
#include "TestSupport.h"
#include "Vextal_SystemModule.h"

#include <gtest/gtest.h>

TEST(SystemModule, FindsRoutinesOfSystemDllsOnly)
{
    // The same routine the system's own loader finds.
    FARPROC pfnFound = GetSystemProcAddress("shell32.dll", "ShellExecuteA");
    ASSERT_NE(nullptr, pfnFound);
    HMODULE hShell = GetModuleHandleA("shell32.dll");
    ASSERT_NE(nullptr, hShell) << "loaded by the first call";
    EXPECT_EQ((void*)GetProcAddress(hShell, "ShellExecuteA"), (void*)pfnFound);
    EXPECT_NE(nullptr, GetSystemProcAddress("comdlg32.dll", "GetSaveFileNameA"));

    EXPECT_EQ(nullptr, GetSystemProcAddress("shell32.dll", "NoSuchRoutine"));
    EXPECT_EQ(nullptr, GetSystemProcAddress("no-such-library.dll", "Anything"));
    // A name that climbs out of the system folder is not loaded from elsewhere.
    EXPECT_EQ(nullptr, GetSystemProcAddress("..\\..\\unit_tests.exe", "main"));
}

// ---- A planted comdlg32.dll ------------------------------------------------------------
// The build makes a small DLL named comdlg32.dll (PlantedDll.c) that exports
// GetSaveFileNameA and a marker. A child process, in which comdlg32 is not loaded yet, looks
// the routine up and tells by its exit code which DLL the routine came from.

enum PlantedLoad { TOOK_SYSTEM = 0, TOOK_PLANTED = 1, FOUND_NOTHING = 2, ALREADY_LOADED = 3 };

static int WhereFrom(FARPROC pfnRoutine)
{
    if (pfnRoutine == NULL)
        return FOUND_NOTHING;
    HMODULE hModule = GetModuleHandleA("comdlg32.dll");
    if (hModule == NULL)
        return FOUND_NOTHING;
    return GetProcAddress(hModule, "CorvalePlantedMarker") != NULL ? TOOK_PLANTED : TOOK_SYSTEM;
}

TEST_CHILD(planted_system_load)
{
    if (GetModuleHandleA("comdlg32.dll") != NULL)
        return ALREADY_LOADED;
    return WhereFrom(GetSystemProcAddress("comdlg32.dll", "GetSaveFileNameA"));
}

// What the plain search of LoadLibraryA takes, to show that the planted DLL is in its way.
TEST_CHILD(planted_plain_load)
{
    if (GetModuleHandleA("comdlg32.dll") != NULL)
        return ALREADY_LOADED;
    HMODULE hModule = LoadLibraryA("comdlg32.dll");
    return WhereFrom(hModule != NULL ? GetProcAddress(hModule, "GetSaveFileNameA") : NULL);
}

TEST(SystemModule, PlantedDllOfTheSameNameIsNotLoaded)
{
    std::string planted = ExeDir() + "\\..\\planted\\comdlg32.dll";
    ASSERT_TRUE(FileExistsAt(planted)) << planted;
    // A copy of this program with the planted DLL beside it, run in another folder that holds
    // one too.
    std::string root = MakeTempDir("system-module-planted");
    std::string programDir = root + "\\program", currentDir = root + "\\current";
    CreateDirectoryA(programDir.c_str(), NULL);
    CreateDirectoryA(currentDir.c_str(), NULL);
    char szSelf[MAX_PATH * 2] = "";
    GetModuleFileNameA(NULL, szSelf, sizeof(szSelf) - 1);
    std::string probe = "\"" + programDir + "\\planted-probe.exe\" --child ";
    ASSERT_TRUE(CopyFileA(szSelf, (programDir + "\\planted-probe.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(planted.c_str(), (programDir + "\\comdlg32.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(planted.c_str(), (currentDir + "\\comdlg32.dll").c_str(), FALSE));

    // Wine prefers its own built-in comdlg32 to any file of that name. Told to try a native
    // one first (for this copy only), it searches for the file as Windows does: the program's
    // folder, the system folders, then the current folder.
    ScopedRegistryValue nativeFirst(HKEY_CURRENT_USER,
                                    "Software\\Wine\\AppDefaults\\planted-probe.exe\\DllOverrides",
                                    "comdlg32", REG_SZ, std::string("native,builtin", 15));
    ASSERT_TRUE(nativeFirst.Ok());

    // The planted DLL is in the way: a plain LoadLibraryA takes it.
    ProcessResult plain = RunProcess(probe + "planted_plain_load", currentDir.c_str());
    ASSERT_TRUE(plain.bFinished);
    ASSERT_EQ((DWORD)TOOK_PLANTED, plain.dwExitCode)
        << "a plain LoadLibraryA (0 system, 1 planted, 2 nothing, 3 already loaded)";

    ProcessResult system = RunProcess(probe + "planted_system_load", currentDir.c_str());
    ASSERT_TRUE(system.bFinished);
    EXPECT_EQ((DWORD)TOOK_SYSTEM, system.dwExitCode)
        << "GetSystemProcAddress (0 system, 1 planted, 2 nothing, 3 already loaded)";
}
