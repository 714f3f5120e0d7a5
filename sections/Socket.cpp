// Socket: what the Windows Sockets layer says about itself, then the addresses of
// "localhost" and of the machine's own host name.
#include "Socket.h"
#include "InfoLine.h"
#include "Sections.h"
#include "Vextal_Format.h"

#include <string.h>

#define HOST_NAME_SIZE 1024

// Holds the sockets layer from a successful start-up until Release or the end of the
// scope, so that no early return leaves it started.
class SocketLayer {
public:
    explicit SocketLayer(const SocketCalls& calls) : m_calls(calls), m_bStarted(false) {}
    ~SocketLayer() { Release(); }
    SocketLayer(const SocketLayer&) = delete;
    SocketLayer& operator=(const SocketLayer&) = delete;

    bool Start(WSADATA* pData)
    {
        m_bStarted = m_calls.pfnStartup(MAKEWORD(1, 1), pData) == 0;
        return m_bStarted;
    }
    // The clean-up's answer, or 0 when the layer was not held.
    int Release()
    {
        if (!m_bStarted)
            return 0;
        m_bStarted = false;
        return m_calls.pfnCleanup();
    }

private:
    const SocketCalls& m_calls;
    bool m_bStarted;
};

// A version word holds the major version in its low byte: that byte is printed first.
static void WriteVersionLine(BYTE toFile, HWND hList, const char* pszLabel, WORD wVersion)
{
    char szLine[LONG_LINE_SIZE];
    FormatText(szLine, sizeof(szLine), "\t %s : %d.%d ", pszLabel, (int)LOBYTE(wVersion),
               (int)HIBYTE(wVersion));
    WriteInfoLine(hList, szLine, toFile);
}

static void WriteLayerFacts(BYTE toFile, HWND hList, const WSADATA& data)
{
    char szLine[LONG_LINE_SIZE];
    WriteVersionLine(toFile, hList, "Winsock Version", data.wVersion);
    WriteVersionLine(toFile, hList, "Winsock HIGH Version", data.wHighVersion);
    // A layer may fill the description to the last byte without a terminator.
    int iDescLen = (int)strnlen(data.szDescription, sizeof(data.szDescription));
    FormatText(szLine, sizeof(szLine), "\t Winsock Description : %.*s ", iDescLen,
               data.szDescription);
    WriteInfoLine(hList, szLine, toFile);
    FormatText(szLine, sizeof(szLine), "\t Max Sockets : %d ",
               (int)(unsigned short)data.iMaxSockets);
    WriteInfoLine(hList, szLine, toFile);
    FormatText(szLine, sizeof(szLine), "\t Max UDP Datagram Size : %d ",
               (int)(unsigned short)data.iMaxUdpDg);
    WriteInfoLine(hList, szLine, toFile);
}

void WriteHostAddresses(BYTE toFile, HWND hList, const hostent* pHost)
{
    char szLine[LONG_LINE_SIZE];
    WriteInfoLine(hList, "\t Address List", toFile);
    if (pHost->h_addr_list == NULL)
        return;
    // Only IPv4 addresses are shown: never more than an IPv4 address's 4 bytes are taken
    // from an entry, whatever length the entry claims.
    int iCopy = pHost->h_length < 0 ? 0 : pHost->h_length;
    if (iCopy > (int)sizeof(in_addr))
        iCopy = (int)sizeof(in_addr);
    for (int i = 0; pHost->h_addr_list[i] != NULL; i++) {
        in_addr address;
        memset(&address, 0, sizeof(address));
        memcpy(&address, pHost->h_addr_list[i], (size_t)iCopy);
        FormatText(szLine, sizeof(szLine), "\t\t (# %d) %s", i, inet_ntoa(address));
        WriteInfoLine(hList, szLine, toFile);
    }
}

static void WriteHostBlock(BYTE toFile, HWND hList, const char* pszLabel, const hostent* pHost)
{
    char szLine[LONG_LINE_SIZE];
    WriteInfoLine(hList, "", toFile);
    FormatText(szLine, sizeof(szLine), "-%s %s Info :", pszLabel,
               pHost->h_name != NULL ? pHost->h_name : "");
    WriteInfoLine(hList, szLine, toFile);
    WriteHostAddresses(toFile, hList, pHost);
}

BOOL WriteSocketInfoWith(BYTE toFile, HWND hList, const SocketCalls& calls)
{
    WriteInfoLine(hList, "- Windows Socket Information : ", toFile);

    WSADATA data;
    memset(&data, 0, sizeof(data));
    SocketLayer layer(calls);
    if (!layer.Start(&data)) {
        WriteInfoLine(hList, "\t Winsock is out of date or not installed.", toFile);
        return FALSE;
    }
    WriteLayerFacts(toFile, hList, data);

    // Each host entry belongs to the sockets layer and is overwritten by the next lookup:
    // one is written out before the next is asked for.
    const hostent* pHost = calls.pfnGetHostByName("localhost");
    if (pHost == NULL) {
        WriteInfoLine(hList, "GetHostByName() failed.", toFile);
        return FALSE;
    }
    WriteHostBlock(toFile, hList, "Local Host", pHost);

    char szHostName[HOST_NAME_SIZE];
    if (calls.pfnGetHostName(szHostName, sizeof(szHostName)) != 0) {
        WriteInfoLine(hList, "GetHostName() failed.", toFile);
        return FALSE;
    }
    // The name is not guaranteed terminated when it filled the buffer.
    szHostName[sizeof(szHostName) - 1] = '\0';
    pHost = calls.pfnGetHostByName(szHostName);
    if (pHost == NULL) {
        WriteInfoLine(hList, "- GetHostByName() failed.", toFile);
        return FALSE;
    }
    WriteHostBlock(toFile, hList, "Local Machine", pHost);

    return layer.Release() != SOCKET_ERROR ? TRUE : FALSE;
}

const SocketCalls SystemSocketCalls = {WSAStartup, gethostbyname, gethostname, WSACleanup};

BOOL WriteSocketInfo(BYTE toFile, HWND hList)
{
    return WriteSocketInfoWith(toFile, hList, SystemSocketCalls);
}
