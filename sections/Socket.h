// The socket section, with the sockets layer's calls handed in, so that a test can give what
// a test machine does not have: a start-up that fails, host lookups that fail, odd version
// words and limits, host entries with any number of addresses.
#pragma once

#include <winsock2.h>
#include <windows.h>

struct SocketCalls {
    int(WSAAPI* pfnStartup)(WORD wVersionRequested, LPWSADATA pData);
    struct hostent*(WSAAPI* pfnGetHostByName)(const char* pszName);
    int(WSAAPI* pfnGetHostName)(char* pszName, int iNameLen);
    int(WSAAPI* pfnCleanup)(void);
};

// The calls WriteSocketInfo makes.
extern const SocketCalls SystemSocketCalls;

// The whole section: false when it stopped early, otherwise true unless the clean-up failed.
// Whatever the path, the sockets layer is released when it was started.
BOOL WriteSocketInfoWith(BYTE toFile, HWND hList, const SocketCalls& calls);

// Writes "\t Address List" and one line per IPv4 address of the entry, numbered from 0.
void WriteHostAddresses(BYTE toFile, HWND hList, const hostent* pHost);
