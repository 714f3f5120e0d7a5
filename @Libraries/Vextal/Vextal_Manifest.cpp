// Vextal_Manifest: activation contexts made from a module's own manifest resources.
#include "Vextal_Manifest.h"
#include "Vextal_SystemModule.h"

typedef HANDLE(WINAPI* CreateActCtxProc)(const ACTCTXA*);
typedef BOOL(WINAPI* ActivateActCtxProc)(HANDLE, ULONG_PTR*);
typedef BOOL(WINAPI* DeactivateActCtxProc)(DWORD, ULONG_PTR);
typedef void(WINAPI* ReleaseActCtxProc)(HANDLE);

// Looked up, not imported: Windows before XP has none of them, and must still start.
static FARPROC ContextCall(const char* pszName)
{
    return GetSystemProcAddress("kernel32.dll", pszName);
}

BOOL EnterManifest(HMODULE hModule, LPCSTR pszResource, ManifestScope* pScope)
{
    pScope->hContext = INVALID_HANDLE_VALUE;
    pScope->ulCookie = 0;
    CreateActCtxProc pfnCreate = (CreateActCtxProc)(void*)ContextCall("CreateActCtxA");
    ActivateActCtxProc pfnActivate = (ActivateActCtxProc)(void*)ContextCall("ActivateActCtx");
    ReleaseActCtxProc pfnRelease = (ReleaseActCtxProc)(void*)ContextCall("ReleaseActCtx");
    if (pfnCreate == NULL || pfnActivate == NULL || pfnRelease == NULL)
        return FALSE;

    // Windows XP reads the module from its path, later ones take the handle as well.
    char szPath[MAX_PATH];
    DWORD dwLength = GetModuleFileNameA(hModule, szPath, sizeof(szPath));
    ACTCTXA context;
    ZeroMemory(&context, sizeof(context));
    context.cbSize = sizeof(context);
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
    context.lpSource = dwLength > 0 && dwLength < sizeof(szPath) ? szPath : NULL;
    context.lpResourceName = pszResource;
    context.hModule = hModule;
    HANDLE hContext = pfnCreate(&context);
    if (hContext == INVALID_HANDLE_VALUE)
        return FALSE;
    if (!pfnActivate(hContext, &pScope->ulCookie)) {
        pfnRelease(hContext);
        return FALSE;
    }
    pScope->hContext = hContext;
    return TRUE;
}

void LeaveManifest(ManifestScope* pScope)
{
    if (pScope->hContext == INVALID_HANDLE_VALUE)
        return;
    DeactivateActCtxProc pfnDeactivate =
        (DeactivateActCtxProc)(void*)ContextCall("DeactivateActCtx");
    ReleaseActCtxProc pfnRelease = (ReleaseActCtxProc)(void*)ContextCall("ReleaseActCtx");
    if (pfnDeactivate != NULL)
        pfnDeactivate(0, pScope->ulCookie);
    if (pfnRelease != NULL)
        pfnRelease(pScope->hContext);
    pScope->hContext = INVALID_HANDLE_VALUE;
}
