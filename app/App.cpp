// The process-wide values set at start-up: the module and the three application strings.
#include "App.h"
#include "resource.h"

HINSTANCE AppInstance;
char AppName[64];
char AppVersion[32];
char AppCopyright[64];

BOOL LoadAppStrings()
{
    LoadStringA(AppInstance, IDS_APPCOPYRIGHT, AppCopyright, sizeof(AppCopyright));
    LoadStringA(AppInstance, IDS_APPVERSION, AppVersion, sizeof(AppVersion));
    LoadStringA(AppInstance, IDS_APPNAME, AppName, sizeof(AppName));
    return TRUE;
}
