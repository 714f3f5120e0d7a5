// Vextal_Manifest: a manifest among a module's resources put in force for a stretch of the
// calling thread's work, as the process's own manifest is for all of it. The windows the
// thread makes meanwhile take the classes and libraries it names: the common controls 6, and
// with them the system's visual style, for a manifest that asks for those. A process whose
// own manifest asks for them finds them at every start, whether it makes a window or not.
// Windows XP and later; elsewhere nothing is put in force and the work goes on as it would.
#pragma once

#include <windows.h>

struct ManifestScope {
    HANDLE hContext;  // INVALID_HANDLE_VALUE when none was put in force
    ULONG_PTR ulCookie;
};

// Puts the RT_MANIFEST resource pszResource of hModule in force on this thread until
// LeaveManifest; FALSE when it cannot be, and the thread goes on as it was.
BOOL EnterManifest(HMODULE hModule, LPCSTR pszResource, ManifestScope* pScope);

// Ends what EnterManifest put in force, on the thread that entered it.
void LeaveManifest(ManifestScope* pScope);
