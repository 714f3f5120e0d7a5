// The socket section fed through fake sockets calls (a start-up that fails, host lookups that
// fail, odd version words and limits, host entries of any size), and once on the real layer.
#include "Sections.h"
#include "Socket.h"
#include "SectionLines.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string.h>

// Runs the socket section against an in-memory Winsock whose answers come from one shared state
// object, and compares the printed lines with expected ones. A test fills that state with a
// working layer, alters what it is about, then runs the section through a table of fake calls that
// read the state and count start-ups, clean-ups and lookups. The state has to be set before the
// section runs, and the counters are read afterwards. The last test goes through the real layer
// instead and checks that no start-up is left over.
typedef std::vector<std::string> Lines;

// A host entry the fake lookup hands out, with storage for its name and addresses.
struct FakeHost {
    std::string name;
    int iLength = 4;
    std::vector<std::vector<char>> addresses;
    std::vector<char*> list;
    hostent entry;

    // Rebuilds the entry on each lookup, because its pointers lead into this object's own name,
    // addresses and list. A copied or edited FakeHost would otherwise hand out pointers to old
    // storage. The result holds only while this object stays unchanged.
    const hostent* Build()
    {
        list.clear();
        for (std::vector<char>& address : addresses)
            list.push_back(address.data());
        // Readers of h_addr_list stop at the null pointer, so a host without addresses still gets
        // a list of one null.
        list.push_back(nullptr);
        memset(&entry, 0, sizeof(entry));
        entry.h_name = &name[0];
        entry.h_addrtype = AF_INET;
        entry.h_length = (short)iLength;
        entry.h_addr_list = list.data();
        return &entry;
    }
};

// Values above 127 keep their bit pattern in the cast: 192 is stored as byte 0xC0 and prints as
// 192 again once read as unsigned.
static std::vector<char> Address(int a, int b, int c, int d)
{
    return {(char)a, (char)b, (char)c, (char)d};
}

struct FakeLayer {
    int iStartupResult = 0;
    WSADATA data;
    std::map<std::string, FakeHost> hosts;
    int iHostNameResult = 0;
    std::string hostName = "machine";
    int iCleanupResult = 0;
    int iStartups = 0;  // successful ones
    int iCleanups = 0;
    std::vector<std::string> lookups;
};
// The Winsock signatures have no context parameter, so the fakes reach their state through this
// global. Assigning a whole new layer also sets the counters and the lookup log back to empty.
static FakeLayer Fake;

static int WSAAPI FakeStartup(WORD wVersion, LPWSADATA pData)
{
    EXPECT_EQ(0x0101, wVersion) << "the section asks for version 1.1";
    // A failed start-up fills in nothing and is not counted, so a clean-up after it would upset
    // the pairing check.
    if (Fake.iStartupResult != 0)
        return Fake.iStartupResult;
    *pData = Fake.data;
    Fake.iStartups++;
    return 0;
}

static hostent* WSAAPI FakeGetHostByName(const char* pszName)
{
    EXPECT_GT(Fake.iStartups, Fake.iCleanups) << "looked up without the layer";
    // Logged before the search, so names without an entry are recorded too.
    Fake.lookups.push_back(pszName);
    auto it = Fake.hosts.find(pszName);
    return it == Fake.hosts.end() ? nullptr : const_cast<hostent*>(it->second.Build());
}

static int WSAAPI FakeGetHostName(char* pszName, int iNameLen)
{
    EXPECT_EQ(1024, iNameLen);
    if (Fake.iHostNameResult != 0)
        return Fake.iHostNameResult;
    strncpy(pszName, Fake.hostName.c_str(), (size_t)iNameLen);
    return 0;
}

static int WSAAPI FakeCleanup()
{
    // Counted even when the call reports failure, which lets the failing clean-up case still pair
    // with its start-up.
    Fake.iCleanups++;
    return Fake.iCleanupResult;
}

// Filled by position: start-up, host lookup, host name, clean-up.
static const SocketCalls FakeCalls = {FakeStartup, FakeGetHostByName, FakeGetHostName, FakeCleanup};

static FakeLayer WorkingLayer()
{
    FakeLayer layer;
    memset(&layer.data, 0, sizeof(layer.data));
    layer.data.wVersion = 0x0101;
    layer.data.wHighVersion = 0x0202;
    strcpy(layer.data.szDescription, "WinSock 2.0");
    strcpy(layer.data.szSystemStatus, "Running");
    layer.data.iMaxSockets = 32767;
    layer.data.iMaxUdpDg = 65467;
    layer.hosts["localhost"].name = "localhost";
    layer.hosts["localhost"].addresses = {Address(127, 0, 0, 1)};
    // The key matches hostName, while the entry's own name differs. The expected "machine.example"
    // therefore shows that the printed name comes from the entry and not from the name looked up.
    layer.hosts["machine"].name = "machine.example";
    layer.hosts["machine"].addresses = {Address(192, 0, 2, 7)};
    return layer;
}

static const Lines LayerLines = {
    "- Windows Socket Information : ", "\t Winsock Version : 1.1 ",
    "\t Winsock HIGH Version : 2.2 ",  "\t Winsock Description : WinSock 2.0 ",
    "\t Max Sockets : 32767 ",         "\t Max UDP Datagram Size : 65467 "};
static const Lines LocalHostLines = {"", "-Local Host localhost Info :", "\t Address List",
                                     "\t\t (# 0) 127.0.0.1"};
static const Lines MachineLines = {"", "-Local Machine machine.example Info :", "\t Address List",
                                   "\t\t (# 0) 192.0.2.7"};

static Lines RunSocketSection(BOOL* pbResult)
{
    return SectionLines(
        [&] { *pbResult = WriteSocketInfoWith(TRUE, NULL, FakeCalls); });
}

// Every way out: its lines, its result, and the layer released whenever it was started.
TEST(SocketSection, EveryEndReleasesTheLayer)
{
    struct Case {
        const char* pszName;
        // Each shape changes one thing in a fresh working layer; lambdas without captures convert
        // to this plain function pointer.
        void (*pfnShape)(FakeLayer*);
        Lines expected;
        BOOL bResult;
        int iStartups;
    } cases[] = {
        {"all lookups succeed", [](FakeLayer*) {},
         JoinLines({LayerLines, LocalHostLines, MachineLines}), TRUE, 1},
        {"clean-up fails", [](FakeLayer* p) { p->iCleanupResult = SOCKET_ERROR; },
         JoinLines({LayerLines, LocalHostLines, MachineLines}), FALSE, 1},
        {"start-up fails", [](FakeLayer* p) { p->iStartupResult = WSAVERNOTSUPPORTED; },
         {"- Windows Socket Information : ", "\t Winsock is out of date or not installed."}, FALSE,
         0},
        {"start-up says the layer is not ready", [](FakeLayer* p) { p->iStartupResult = -1; },
         {"- Windows Socket Information : ", "\t Winsock is out of date or not installed."}, FALSE,
         0},
        {"no entry for localhost", [](FakeLayer* p) { p->hosts.erase("localhost"); },
         JoinLines({LayerLines, {"GetHostByName() failed."}}), FALSE, 1},
        {"no host name", [](FakeLayer* p) { p->iHostNameResult = SOCKET_ERROR; },
         JoinLines({LayerLines, LocalHostLines, {"GetHostName() failed."}}), FALSE, 1},
        {"no entry for the machine", [](FakeLayer* p) { p->hosts.erase("machine"); },
         JoinLines({LayerLines, LocalHostLines, {"- GetHostByName() failed."}}), FALSE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Fake = WorkingLayer();
        c.pfnShape(&Fake);
        // Neither TRUE nor FALSE, so a result that was never assigned fails the comparison.
        BOOL bResult = -1;
        EXPECT_EQ(c.expected, RunSocketSection(&bResult));
        EXPECT_EQ(c.bResult, bResult);
        EXPECT_EQ(c.iStartups, Fake.iStartups);
        EXPECT_EQ(Fake.iStartups, Fake.iCleanups) << "start-ups and clean-ups must pair";
    }
}

TEST(SocketSection, VersionWordsAndLimits)
{
    // The version bytes are told apart by unequal values: 0x0102 has low byte 2 and high byte 1,
    // giving "2.1". The extremes 0xFFFF and 65535 would print as negative numbers if they were
    // taken as signed.
    struct Case {
        WORD wVersion, wHighVersion;
        unsigned short iMaxSockets, iMaxUdpDg;
        const char* pszVersion;
        const char* pszHigh;
        const char* pszSockets;
        const char* pszUdp;
    } cases[] = {
        // The low byte is the major version and comes first.
        {0x0002, 0x0202, 0, 0, "2.0 ", "2.2 ", "0 ", "0 "},
        {0x0102, 0x0001, 65535, 65535, "2.1 ", "1.0 ", "65535 ", "65535 "},
        {0x0101, 0xFFFF, 1, 512, "1.1 ", "255.255 ", "1 ", "512 "},
    };
    for (const Case& c : cases) {
        Fake = WorkingLayer();
        Fake.data.wVersion = c.wVersion;
        Fake.data.wHighVersion = c.wHighVersion;
        Fake.data.iMaxSockets = c.iMaxSockets;
        Fake.data.iMaxUdpDg = c.iMaxUdpDg;
        BOOL bResult;
        Lines lines = RunSocketSection(&bResult);
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(std::string("\t Winsock Version : ") + c.pszVersion, lines[1])
            << std::hex << c.wVersion;
        EXPECT_EQ(std::string("\t Winsock HIGH Version : ") + c.pszHigh, lines[2]);
        EXPECT_EQ(std::string("\t Max Sockets : ") + c.pszSockets, lines[4]);
        EXPECT_EQ(std::string("\t Max UDP Datagram Size : ") + c.pszUdp, lines[5]);
    }
}

TEST(SocketSection, DescriptionFilledToTheLastByteIsNotReadPast)
{
    Fake = WorkingLayer();
    // Both texts are filled without a terminating null. The status array follows the description
    // in WSADATA, so reading on would bring S characters into the line, where exactly
    // WSADESCRIPTION_LEN + 1 D's are expected.
    memset(Fake.data.szDescription, 'D', sizeof(Fake.data.szDescription));
    memset(Fake.data.szSystemStatus, 'S', sizeof(Fake.data.szSystemStatus));
    BOOL bResult;
    Lines lines = RunSocketSection(&bResult);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ("\t Winsock Description : " + std::string(WSADESCRIPTION_LEN + 1, 'D') + " ",
              lines[3]);
}

TEST(SocketSection, HostEntries)
{
    // Bytes 10 to 25, so the first four read as 10.11.12.13.
    std::vector<char> v6(16);
    for (int i = 0; i < 16; i++)
        v6[(size_t)i] = (char)(10 + i);
    struct Case {
        const char* pszName;
        std::string name;
        int iLength;
        std::vector<std::vector<char>> addresses;
        Lines expected;
    } cases[] = {
        {"no addresses", "machine.example", 4, {}, {"\t Address List"}},
        {"three addresses in list order",
         "machine.example",
         4,
         {Address(10, 0, 0, 3), Address(192, 168, 1, 255), Address(0, 0, 0, 0)},
         {"\t Address List", "\t\t (# 0) 10.0.0.3", "\t\t (# 1) 192.168.1.255",
          "\t\t (# 2) 0.0.0.0"}},
        // An entry claiming 16-byte addresses: only an IPv4 address's 4 bytes are taken.
        {"addresses longer than IPv4", "machine.example", 16, {v6, v6},
         {"\t Address List", "\t\t (# 0) 10.11.12.13", "\t\t (# 1) 10.11.12.13"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Fake = WorkingLayer();
        Fake.hosts["machine"].name = c.name;
        Fake.hosts["machine"].iLength = c.iLength;
        Fake.hosts["machine"].addresses = c.addresses;
        BOOL bResult;
        Lines lines = RunSocketSection(&bResult);
        EXPECT_TRUE(bResult);
        Lines expected = JoinLines({LayerLines, LocalHostLines,
                               {"", "-Local Machine " + c.name + " Info :"}, c.expected});
        EXPECT_EQ(expected, lines);
        // One lookup for each host, localhost first.
        EXPECT_EQ((Lines{"localhost", "machine"}), Fake.lookups);
    }

    // A name longer than the line buffer is cut to fit.
    Fake = WorkingLayer();
    std::string longName(3000, 'n');
    Fake.hosts["machine"].name = longName;
    BOOL bResult;
    Lines lines = RunSocketSection(&bResult);
    // 6 layer lines, 4 for localhost and 4 for the machine, which puts the machine's heading at
    // index 11.
    ASSERT_EQ(14u, lines.size());
    // 1023 characters remain beside the terminating null: the 15 of "-Local Machine " and 1008
    // n's.
    EXPECT_EQ(("-Local Machine " + longName).substr(0, 1023), lines[11]);
}

// On the real layer: the section's lines agree with our own look-ups, and whatever it
// started it released (a clean-up of ours then finds no start-up to undo).
TEST(SocketSection, RealLayerStartedAndReleasedEachTime)
{
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
    char szHost[1024] = "";
    ASSERT_EQ(0, gethostname(szHost, sizeof(szHost)));
    hostent* pHost = gethostbyname(szHost);
    ASSERT_NE(nullptr, pHost);
    // The name is copied at once, since Winsock owns the host entry and may reuse it for the next
    // lookup.
    Lines machine = {"", "-Local Machine " + std::string(pHost->h_name) + " Info :",
                     "\t Address List"};
    for (int i = 0; pHost->h_addr_list[i] != nullptr; i++) {
        in_addr address;
        memcpy(&address, pHost->h_addr_list[i], 4);
        machine.push_back("\t\t (# " + std::to_string(i) + ") " + inet_ntoa(address));
    }
    // Our own start-up has to be undone before the runs; otherwise the clean-up after the section
    // would succeed and prove nothing.
    ASSERT_EQ(0, WSACleanup());

    // The second run shows that the section can start the layer again after releasing it.
    for (int iRun = 0; iRun < 2; iRun++) {
        Lines lines = SectionLines([] { EXPECT_TRUE(WriteSocketInfo(TRUE, NULL)); });
        ASSERT_GE(lines.size(), 10u);
        EXPECT_EQ("\t Winsock Version : 1.1 ", lines[1]);
        EXPECT_EQ("\t Winsock HIGH Version : 2.2 ", lines[2]);
        // Compared from the end, so the number of addresses localhost has on this system does not
        // matter.
        EXPECT_EQ(Lines(lines.end() - (long)machine.size(), lines.end()), machine);
        // Cleared first, so that the error read below comes from this clean-up.
        WSASetLastError(0);
        EXPECT_EQ(SOCKET_ERROR, WSACleanup()) << "the section left the layer started";
        EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
    }
}
