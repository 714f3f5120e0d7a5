// System DLL routines loaded on first use.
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
