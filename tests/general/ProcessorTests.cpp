// The processor block: the speed text, the tick arithmetic, the extension words from crafted
// CPUID answers, the lines from crafted facts, the exception guard around CPUID, and the
// block of the machine the tests run on.
#include "Processor.h"
#include "SectionLines.h"
#include "Sections.h"
#include "TestSupport.h"
#include "Vextal_Registry.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdio.h>
#include <string>
#include <string.h>

TEST(ProcessorSpeed, SinglePrecisionTextAndUnit)
{
    struct Case {
        DWORD dwMHz;
        const char* pszExpected;
    } cases[] = {
        {0, "0.00MHz"},
        {1, "1.00MHz"},
        {999, "999.00MHz"},
        {1000, "1.00GHz"},
        {1500, "1.50GHz"},
        // 2.395 held in single precision lies just below 2.395; in double it would be 2.40.
        {2395, "2.39GHz"},
        {2400, "2.40GHz"},
        {3999, "4.00GHz"},
        // Read as unsigned: 2^31 MHz stays positive (and single precision rounds it).
        {0x80000000u, "2147483.75GHz"},
        // Exact ties in single precision (1.125, 2.375) round to the even last digit.
        {1125, "1.12GHz"},
        {2375, "2.38GHz"},
        // Just below a tie once held in single precision.
        {1005, "1.00GHz"},
        {3995, "3.99GHz"},
        // 2^24 + 1 MHz is 2^24 in single precision before the division.
        {16777217, "16777.22GHz"},
        {0xFFFFFFFFu, "4294967.50GHz"},
    };
    for (const Case& c : cases) {
        char szSpeed[64];
        EXPECT_TRUE(FormatProcessorSpeed(c.dwMHz, szSpeed, sizeof(szSpeed)));
        EXPECT_STREQ(c.pszExpected, szSpeed) << c.dwMHz << " MHz";
    }
}

TEST(ProcessorSpeed, WholeTickDifference)
{
    struct Case {
        const char* pszName;
        uint64_t ullFirst, ullSecond;
        DWORD dwExpected;
    } cases[] = {
        {"2.395 GHz", 1000, 1000 + 2395000000ull, 2395},
        {"remainder dropped", 0, 1999999, 1},
        {"less than one MHz", 5, 999999, 0},
        // More than 2^32 ticks in the second: the low 32 bits alone would give 705.
        {"5 GHz", 0x12345678ull, 0x12345678ull + 5000000000ull, 5000},
        {"readings on both sides of 2^32", 0xFFFFFF00ull, 0xFFFFFF00ull + 3000000000ull, 3000},
        {"high words differ by more than one", 0x00000007FFFFFFFFull,
         0x00000007FFFFFFFFull + 9000000000ull, 9000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.dwExpected, TicksToMHz(c.ullFirst, c.ullSecond)) << c.pszName;
}

// A stand-in for the CPUID instruction: the answers of one crafted processor, and the leaves
// that were asked.
struct FakeProcessor {
    bool bHasCpuid;
    uint32_t dwStandardEDX;      // leaf 1
    uint32_t dwHighestExtended;  // EAX of leaf 0x80000000
    uint32_t dwExtendedEDX;      // leaf 0x80000001
    std::vector<uint32_t> leaves;
};
static FakeProcessor FakeCpu;

static bool FakeCpuid(uint32_t dwLeaf, CpuidRegisters* pRegs)
{
    FakeCpu.leaves.push_back(dwLeaf);
    memset(pRegs, 0, sizeof(*pRegs));
    if (!FakeCpu.bHasCpuid)
        return false;
    switch (dwLeaf) {
    case 0: pRegs->dwEAX = 1; break;
    case 1: pRegs->dwEDX = FakeCpu.dwStandardEDX; break;
    case 0x80000000u: pRegs->dwEAX = FakeCpu.dwHighestExtended; break;
    case 0x80000001u: pRegs->dwEDX = FakeCpu.dwExtendedEDX; break;
    }
    return true;
}

static const uint32_t MMX = 1u << 23, SSE = 1u << 25, SSE2 = 1u << 26, NOW3D = 1u << 31;

TEST(ProcessorFeatures, CraftedFlagMixes)
{
    struct Case {
        const char* pszName;
        FakeProcessor cpu;
        const char* pszLine;  // null: no line
        std::vector<uint32_t> leaves;
    } cases[] = {
        {"all four", {true, MMX | SSE | SSE2, 0x80000008u, NOW3D, {}},
         "\t Features : MMX 3DNow! SSE SSE2 ", {0, 1, 0x80000000u, 0x80000001u}},
        {"3DNow! alone", {true, 0, 0x80000001u, NOW3D, {}}, "\t Features : 3DNow! ",
         {0, 1, 0x80000000u, 0x80000001u}},
        {"K6-2: MMX and 3DNow!", {true, MMX, 0x80000005u, NOW3D | MMX, {}},
         "\t Features : MMX 3DNow! ", {0, 1, 0x80000000u, 0x80000001u}},
        {"highest extended leaf is 0x80000000 itself", {true, SSE, 0x80000000u, NOW3D, {}},
         "\t Features : 3DNow! SSE ", {0, 1, 0x80000000u, 0x80000001u}},
        {"extended leaf below 0x80000000", {true, MMX | SSE2, 0x7FFFFFFFu, NOW3D, {}},
         "\t Features : MMX SSE2 ", {0, 1, 0x80000000u}},
        {"no extended leaves at all", {true, MMX, 0, NOW3D, {}}, "\t Features : MMX ",
         {0, 1, 0x80000000u}},
        {"every other flag", {true, ~(MMX | SSE | SSE2), 0x80000001u, ~NOW3D, {}}, nullptr,
         {0, 1, 0x80000000u, 0x80000001u}},
        {"no CPUID", {false, MMX | SSE | SSE2, 0x80000001u, NOW3D, {}}, nullptr, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        FakeCpu = c.cpu;
        std::vector<std::string> lines =
            SectionLines([] { WriteCPUFeatures(TRUE, NULL, FakeCpuid); });
        if (c.pszLine == nullptr) {
            EXPECT_TRUE(lines.empty()) << ShowLines(lines);
        } else {
            EXPECT_EQ(std::vector<std::string>{c.pszLine}, lines) << ShowLines(lines);
        }
        EXPECT_EQ(c.leaves, FakeCpu.leaves);
    }
}

static ProcessorFacts Pentium4()
{
    ProcessorFacts facts;
    facts.dwNumberOfProcessors = 2;
    facts.dwProcessorType = 586;
    facts.dwAllocationGranularity = 65536;
    facts.wProcessorRevision = 0x020A;
    facts.pszVendor = "GenuineIntel";
    facts.pszName = "Intel(R) Pentium(R) 4 CPU 2.40GHz  ";
    facts.pszIdentifier = "x86 Family 15 Model 2 Stepping 10";
    facts.dwClockMHz = 2395;
    facts.iSlowMachine = 0;
    return facts;
}

static std::vector<std::string> ProcessorLines(const ProcessorFacts& facts)
{
    return SectionLines(
        [&facts] { WriteProcessorLines(TRUE, NULL, &facts, FakeCpuid); });
}

TEST(ProcessorBlock, LinesFromCraftedFacts)
{
    FakeCpu = FakeProcessor{true, MMX | SSE | SSE2, 0x80000004u, 0, {}};
    std::vector<std::string> lines = ProcessorLines(Pentium4());
    std::vector<std::string> expected = {
        "- Processor :",
        "\t Number of Processors : 2",
        "\t Processor Type : GenuineIntel",
        "\t Processor Name : Intel(R) Pentium(R) 4 CPU 2.40GHz  ",
        "\t Features : MMX SSE SSE2 ",
        "\t Identifier : x86 Family 15 Model 2 Stepping 10",
        "\t Speed : 2.39GHz",
        "\t Level : 586 ",
        "\t Granularity : 64K",
        "\t Revision : 522",
        "\t High-End Processor : True",
    };
    EXPECT_EQ(expected, lines) << ShowLines(lines);
}

TEST(ProcessorBlock, UnreadableTextsNoFeaturesAndOddValues)
{
    FakeCpu = FakeProcessor{false, 0, 0, 0, {}};
    ProcessorFacts facts = Pentium4();
    facts.dwNumberOfProcessors = 1;
    facts.dwProcessorType = 8664;
    facts.dwAllocationGranularity = 4095;  // whole kibibytes, rounded down
    facts.wProcessorRevision = 0xFFFF;     // unsigned
    facts.pszVendor = nullptr;
    facts.pszName = nullptr;
    facts.pszIdentifier = nullptr;
    facts.dwClockMHz = 999;
    facts.iSlowMachine = 1;
    std::vector<std::string> expected = {
        "- Processor :",
        "\t Number of Processors : 1",
        "\t Processor Type : N/A",
        "\t Processor Name : N/A",
        "\t Identifier : N/A",
        "\t Speed : 999.00MHz",
        "\t Level : 8664 ",
        "\t Granularity : 3K",
        "\t Revision : 65535",
        "\t High-End Processor : False",
    };
    std::vector<std::string> lines = ProcessorLines(facts);
    EXPECT_EQ(expected, lines) << ShowLines(lines);
}

TEST(ProcessorBlock, OnlySlowMachineMetricOfOneIsLowEnd)
{
    FakeCpu = FakeProcessor{false, 0, 0, 0, {}};
    for (int iMetric : {0, 1, 2, -1, 0x10001}) {
        ProcessorFacts facts = Pentium4();
        facts.iSlowMachine = iMetric;
        std::vector<std::string> lines = ProcessorLines(facts);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(iMetric == 1 ? "\t High-End Processor : False"
                               : "\t High-End Processor : True",
                  lines.back())
            << "SM_SLOWMACHINE " << iMetric;
    }
}

TEST(ProcessorBlock, TextsTooLongForTheLineAreCut)
{
    // A registry text may hold 1024 characters; the line buffer holds 1023 and a terminator.
    FakeCpu = FakeProcessor{false, 0, 0, 0, {}};
    std::string vendor(1024, 'v'), name(1024, 'n'), identifier(1024, 'i');
    ProcessorFacts facts = Pentium4();
    facts.pszVendor = vendor.c_str();
    facts.pszName = name.c_str();
    facts.pszIdentifier = identifier.c_str();
    std::vector<std::string> lines = ProcessorLines(facts);
    ASSERT_EQ(10u, lines.size()) << ShowLines(lines);
    struct {
        size_t iLine;
        std::string label;
        char c;
    } cut[] = {{2, "\t Processor Type : ", 'v'},
               {3, "\t Processor Name : ", 'n'},
               {4, "\t Identifier : ", 'i'}};
    for (const auto& c : cut)
        EXPECT_EQ(c.label + std::string(1023 - c.label.size(), c.c), lines[c.iLine]);
}

TEST(CpuidGuard, FaultingInstructionIsSurvived)
{
    // UD2 always raises an invalid-opcode exception: the guard must catch it, skip the
    // instruction and let this thread go on, every time.
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(GuardedInvalidInstruction());
        EXPECT_EQ((uint32_t)EXCEPTION_ILLEGAL_INSTRUCTION, LastGuardedException());
        CpuidRegisters regs;
        EXPECT_TRUE(GuardedCpuid(0, &regs));
        EXPECT_EQ(0u, LastGuardedException());
    }
}

#if !defined(__x86_64__)
// The 32-bit guard pushes a frame on the thread's exception chain; a frame left behind would
// point into a dead stack frame and take the next fault of this thread anywhere.
static void* ExceptionChainHead()
{
    void* pHead;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(pHead));
    return pHead;
}

TEST(CpuidGuard, ExceptionChainIsRestored)
{
    void* pBefore = ExceptionChainHead();
    EXPECT_TRUE(GuardedInvalidInstruction());
    EXPECT_EQ(pBefore, ExceptionChainHead()) << "after a caught fault";
    CpuidRegisters regs;
    EXPECT_TRUE(GuardedCpuid(0, &regs));
    EXPECT_EQ(pBefore, ExceptionChainHead()) << "after a clean CPUID";
}
#endif

TEST(CpuidGuard, RealCpuidAnswers)
{
    ASSERT_TRUE(IsCPUIDAvailable());
    CpuidRegisters regs;
    ASSERT_TRUE(GuardedCpuid(0, &regs));
    EXPECT_GE(regs.dwEAX, 1u);
    // The vendor text of leaf 0 is EBX, EDX, ECX; the registry has the same text.
    char szVendor[13] = "";
    memcpy(szVendor, &regs.dwEBX, 4);
    memcpy(szVendor + 4, &regs.dwEDX, 4);
    memcpy(szVendor + 8, &regs.dwECX, 4);
    char szRegistry[64];
    ASSERT_TRUE(GetRegistryText(HKEY_LOCAL_MACHINE,
                                "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                "VendorIdentifier", szRegistry, sizeof(szRegistry)));
    // Under a user-mode emulator (scripts/emulate32.sh) this 32-bit process asks the emulated
    // processor, while the registry was filled by a 64-bit process from the real one: there
    // the vendor need only be a vendor text.
    if (RunsEmulated()) {
        printf("note: emulated processor \"%s\", the registry's \"%s\": only the vendor's "
               "shape is checked\n", szVendor, szRegistry);
        EXPECT_EQ(12u, strlen(szVendor));
        for (char c : std::string(szVendor))
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "vendor text " << szVendor;
    } else {
        EXPECT_STREQ(szRegistry, szVendor);
    }
    // Every x86-64 processor has MMX, SSE and SSE2.
    ASSERT_TRUE(GuardedCpuid(1, &regs));
    EXPECT_EQ(MMX | SSE | SSE2, regs.dwEDX & (MMX | SSE | SSE2));
}

TEST(ProcessorBlock, RealMachine)
{
    std::vector<std::string> lines =
        SectionLines([] { WriteProcessorInfo(TRUE, NULL); });
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::vector<std::string> patterns = {
        "- Processor :",
        "\t Number of Processors : " + std::to_string(info.dwNumberOfProcessors),
        "\t Processor Type : \\S.*",
        "\t Processor Name : \\S.*",
        "\t Features : MMX (3DNow! )?SSE SSE2 ",  // every x86-64 processor has these three
        "\t Identifier : .+",
        "\t Speed : [0-9]+\\.[0-9]{2}[MG]Hz",
        "\t Level : " + std::to_string(info.dwProcessorType) + " ",
        "\t Granularity : " + std::to_string(info.dwAllocationGranularity / 1024) + "K",
        "\t Revision : " + std::to_string(info.wProcessorRevision),
        "\t High-End Processor : True",
    };
    ASSERT_EQ(patterns.size(), lines.size()) << ShowLines(lines);
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i])))
            << "[" << lines[i] << "] does not match [" << patterns[i] << "]";
}
