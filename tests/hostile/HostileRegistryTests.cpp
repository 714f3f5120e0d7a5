// Hostile machines, end to end: registry texts of every awkward size and type where Corvale
// reads the BIOS and processor descriptions. Runs in the private hardware prefix (see
// tests/general/hardware-prefix.sh): these values are rebuilt by Wine at every server start
// and other tests must not see them change. Every case must give a complete report (exit 0)
// whose line shows the value's text up to its first zero byte, cut to the 1023 characters of
// its line, or "N/A" for a value that does not fit the 1024-byte buffer.
#include "../general/ScopedRegistryValue.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdlib.h>
#include <string.h>

namespace {

const char SYSTEM_KEY[] = "HARDWARE\\DESCRIPTION\\System";
const char PROCESSOR_KEY[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

struct RegistryCase {
    const char* pszName;
    const char* pszKey;
    const char* pszValue;
    DWORD dwType;
    std::string data;
    const char* pszCategory;
    std::string label;     // the line's start
    std::string shown;     // what follows the label, before the cut to the line buffer
};

std::string Cut(const std::string& line)
{
    return line.substr(0, std::min<size_t>(line.size(), 1023));
}

std::string Text(size_t iChars, char c)
{
    // Text of iChars characters with percent signs and tabs in it, and its terminator.
    std::string text(iChars, c);
    for (size_t i = 7; i < iChars; i += 50)
        text[i] = (i / 50) % 2 ? '%' : '\t';
    return text;
}

}  // namespace

TEST(HostileRegistry, TextsOfEverySizeAndType)
{
    const char* pszPrivate = getenv("CORVALE_HARDWARE_PREFIX");
    ASSERT_TRUE(pszPrivate != nullptr && std::string(pszPrivate) == "1")
        << "runs only in the private prefix of hardware-prefix.sh";

    const std::string t1022 = Text(1022, 'a'), t1023 = Text(1023, 'b'), t5000 = Text(5000, 'c');
    const std::string binary1024(1024, 'B');
    const std::vector<RegistryCase> cases = {
        {"1023 bytes of text", SYSTEM_KEY, "SystemBIOSVersion", REG_SZ, t1022 + '\0', "BIOS",
         "\t BIOS Version : ", t1022},
        {"1024 bytes of text", SYSTEM_KEY, "SystemBIOSDate", REG_SZ, t1023 + '\0', "BIOS",
         "\t BIOS Date : ", t1023},
        {"5,000 bytes of text", SYSTEM_KEY, "VideoBIOSVersion", REG_SZ, t5000 + '\0', "BIOS",
         "\t BIOS Version : ", "N/A"},
        {"1024 binary bytes without a zero", SYSTEM_KEY, "VideoBIOSDate", REG_BINARY,
         binary1024, "BIOS", "\t BIOS Date : ", binary1024},
        {"binary with a zero inside", PROCESSOR_KEY, "VendorIdentifier", REG_BINARY,
         std::string("Genu\0ine", 8), "General", "\t Processor Type : ", "Genu"},
        {"multi-string", PROCESSOR_KEY, "Identifier", REG_MULTI_SZ,
         std::string("first\0second\0\0", 14), "General", "\t Identifier : ", "first"},
        {"a number where text belongs", SYSTEM_KEY, "Identifier", REG_DWORD,
         std::string("PC\0\0", 4), "BIOS", "\t Identifier : ", "PC "},
        {"5,000 bytes of processor name", PROCESSOR_KEY, "ProcessorNameString", REG_SZ,
         t5000 + '\0', "General", "\t Processor Name : ", "N/A"},
    };

    std::string dir = MakeTempDir("hostile-registry");
    std::vector<std::unique_ptr<ScopedRegistryValue>> changes;
    for (const RegistryCase& c : cases) {
        changes.emplace_back(new ScopedRegistryValue(HKEY_LOCAL_MACHINE, c.pszKey, c.pszValue,
                                                     c.dwType, c.data));
        ASSERT_TRUE(changes.back()->Ok()) << c.pszName;
    }

    // One run sees every shape at once; each lands on a line of its own.
    std::string report = dir + "\\registry.txt";
    std::string content;
    ProcessResult result = RunReport(report, dir, &content);
    ASSERT_TRUE(result.bFinished);
    ASSERT_EQ(0u, result.dwExitCode);
    ExpectReportFrame(content);

    for (const RegistryCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> block = ReportCategoryLines(content, c.pszCategory);
        // The BIOS block has two lines of each label (system, then video): pick the one that
        // belongs to the value.
        bool bVideo = strncmp(c.pszValue, "Video", 5) == 0;
        int iSeen = 0;
        const std::string* pLine = nullptr;
        for (const std::string& line : block) {
            if (line.compare(0, c.label.size(), c.label) != 0)
                continue;
            if (iSeen++ == (bVideo ? 1 : 0)) {
                pLine = &line;
                break;
            }
        }
        ASSERT_NE(nullptr, pLine) << c.label;
        EXPECT_EQ(Cut(c.label + c.shown), *pLine);
    }
}
