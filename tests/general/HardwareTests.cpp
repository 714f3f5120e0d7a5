// The BIOS and processor sections against a shaped hardware description. These run in the
// private prefix of hardware-prefix.sh: the values changed here are rebuilt by Wine at every
// server start, and other tests must not see them change.
#include "ScopedRegistryValue.h"
#include "SectionLines.h"
#include "Processor.h"
#include "Sections.h"
#include "TestSupport.h"
#include "Vextal_Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <stdio.h>
#include <stdlib.h>

// Puts chosen values into the live registry, runs the section writers, which read them from there,
// and compares the lines they give. A table row lists its changes through Set, Text and Delete;
// the fixture's Apply turns them into ScopedRegistryValue objects, and Undo destroys these to
// restore the old state. Loops over rows must call Undo before the next row, or one row's values
// would show in another's lines. The last test runs the whole program as its own process, so its
// changes must stand until that process has finished.
static const char SYSTEM_KEY[] = "HARDWARE\\DESCRIPTION\\System";
static const char PROCESSOR_KEY[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// One change to a value: set to data of a type, or deleted (bDelete).
struct ValueChange {
    const char* pszKey;
    const char* pszName;
    bool bDelete;
    DWORD dwType;
    std::string data;
};

// The data goes in byte for byte with nothing added, so a row can give a text without its
// terminator or a list with zeros inside.
static ValueChange Set(const char* pszKey, const char* pszName, DWORD dwType,
                       const std::string& data)
{
    return ValueChange{pszKey, pszName, false, dwType, data};
}

// The appended zero counts in the stored size: 1023 characters make a value of 1024 bytes, 1024
// make 1025.
static ValueChange Text(const char* pszKey, const char* pszName, const std::string& text)
{
    return Set(pszKey, pszName, REG_SZ, text + '\0');
}

// The type and data are fillers; Apply does not look at them when bDelete is set.
static ValueChange Delete(const char* pszKey, const char* pszName)
{
    return ValueChange{pszKey, pszName, true, REG_NONE, ""};
}

class HardwareDescription : public testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no registry value is
    // touched outside the private prefix. TearDown still runs and finds nothing to undo.
    void SetUp() override
    {
        const char* pszPrivate = getenv("CORVALE_HARDWARE_PREFIX");
        ASSERT_TRUE(pszPrivate != nullptr && std::string(pszPrivate) == "1")
            << "runs only in the private prefix of hardware-prefix.sh";
    }

    // Applies the changes; they are undone when the test ends, or at Undo().
    void Apply(const std::vector<ValueChange>& changes)
    {
        // The constructor chosen decides the change: without type and data the value is deleted,
        // with them it is set.
        for (const ValueChange& c : changes) {
            if (c.bDelete)
                m_changes.emplace_back(
                    new ScopedRegistryValue(HKEY_LOCAL_MACHINE, c.pszKey, c.pszName));
            else
                m_changes.emplace_back(new ScopedRegistryValue(HKEY_LOCAL_MACHINE, c.pszKey,
                                                               c.pszName, c.dwType, c.data));
            // The object is already in the list when it is checked, so a failure here leaves it
            // and the earlier changes for Undo to take back.
            ASSERT_TRUE(m_changes.back()->Ok()) << c.pszName;
        }
    }

    // Harmless on an empty list, so a test may call it after each row and TearDown may call it
    // again.
    void Undo()
    {
        // Latest first, so a value changed twice ends as it was.
        while (!m_changes.empty())
            m_changes.pop_back();
    }

    // Runs after a failed assertion too, which covers rows that never reach their own Undo.
    void TearDown() override { Undo(); }

private:
    // Owns the changes in the order they were made; destroying an element restores its value.
    std::vector<std::unique_ptr<ScopedRegistryValue>> m_changes;
};

// The rows turn on size and on the first zero byte, not on the type. Values of 1025 bytes or more
// read as N/A, while 1024 bytes are accepted even as binary without a zero. A multi-string or
// binary value shows its text up to the first zero: "VGA\0junk" gives VGA. A deleted value gives
// N/A, but an empty one gives an empty text. The explicit lengths are needed because a string
// built from the literal alone would stop at the first zero.
TEST_F(HardwareDescription, BIOSValuesOfEveryShape)
{
    const std::string label = "\t BIOS Version : ", dateLabel = "\t BIOS Date : ";
    struct Case {
        const char* pszName;
        std::vector<ValueChange> changes;
        std::vector<std::string> expected;
    } cases[] = {
        {"multi-string version, no video values",
         {Set(SYSTEM_KEY, "SystemBIOSVersion", REG_MULTI_SZ,
              std::string("BOCHS  - 1\0Version 2.0\0\0", 25)),
          Text(SYSTEM_KEY, "SystemBIOSDate", "06/23/99"),
          Text(SYSTEM_KEY, "Identifier", "AT compatible"), Delete(SYSTEM_KEY, "VideoBIOSVersion"),
          Delete(SYSTEM_KEY, "VideoBIOSDate")},
         {"- System BIOS : ", label + "BOCHS  - 1", dateLabel + "06/23/99",
          "\t Identifier : AT compatible ", "", "- Video BIOS :", label + "N/A",
          dateLabel + "N/A"}},
        {"no identifier, texts of 1025 bytes and of 5,000",
         {Text(SYSTEM_KEY, "SystemBIOSVersion", std::string(1024, 'V')),
          Text(SYSTEM_KEY, "SystemBIOSDate", std::string(5000, 'D')),
          Delete(SYSTEM_KEY, "Identifier"),
          Set(SYSTEM_KEY, "VideoBIOSVersion", REG_MULTI_SZ,
              std::string("Cirrus\0Logic\0\0", 14)),
          Text(SYSTEM_KEY, "VideoBIOSDate", "")},
         {"- System BIOS : ", label + "N/A", dateLabel + "N/A", "\t Identifier : N/A", "",
          "- Video BIOS :", label + "Cirrus", dateLabel}},
        // 1024 bytes are read whole; the line holds 1023 characters and is cut there.
        {"1024 bytes with the terminator, 1024 binary bytes without a zero",
         {Text(SYSTEM_KEY, "SystemBIOSVersion", std::string(1023, 'V')),
          Set(SYSTEM_KEY, "SystemBIOSDate", REG_BINARY, std::string(1024, 'B')),
          Text(SYSTEM_KEY, "Identifier", ""),
          Set(SYSTEM_KEY, "VideoBIOSVersion", REG_BINARY, std::string("VGA\0junk", 8)),
          Set(SYSTEM_KEY, "VideoBIOSDate", REG_BINARY, std::string(1025, 'C'))},
         {"- System BIOS : ", label + std::string(1023 - label.size(), 'V'),
          dateLabel + std::string(1023 - dateLabel.size(), 'B'), "\t Identifier :  ", "",
          "- Video BIOS :", label + "VGA", dateLabel + "N/A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Apply(c.changes);
        // WriteBIOSInfo is handed no texts, so what it prints comes from the values just applied.
        std::vector<std::string> lines =
            SectionLines([] { WriteBIOSInfo(TRUE, NULL); });
        EXPECT_EQ(c.expected, lines) << ShowLines(lines);
        // Brings back the values this row deleted or replaced before the next row sets its own.
        Undo();
    }
}

// The speed bytes are little-endian DWORDs: 5B 09 00 00 is 0x095B = 2395 and shows as 2.39GHz, E7
// 03 is 999 and stays in MHz, E8 03 is 1000 and becomes 1.00GHz. The Processor Type label has 19
// characters, so 1004 of the 1024 vendor bytes fit a line of 1023. A name of blanks is trimmed to
// an empty text, which is not the same as the N/A of a missing one. The last row leaves Identifier
// as it is and so expects just its label.
TEST_F(HardwareDescription, ProcessorValuesOfEveryShape)
{
    // Lines 2, 3 and the Identifier and Speed lines of the processor block, by their labels.
    struct Case {
        const char* pszName;
        std::vector<ValueChange> changes;
        std::vector<std::string> expected;
    } cases[] = {
        {"leading white space cut, trailing kept; identifier missing",
         {Text(PROCESSOR_KEY, "VendorIdentifier", "GenuineIntel"),
          Text(PROCESSOR_KEY, "ProcessorNameString", " \t  Intel(R) Pentium(R) 4 CPU  "),
          Delete(PROCESSOR_KEY, "Identifier"), Set(PROCESSOR_KEY, "~MHz", REG_DWORD,
                                                   std::string("\x5B\x09\0\0", 4))},
         {"\t Processor Type : GenuineIntel", "\t Processor Name : Intel(R) Pentium(R) 4 CPU  ",
          "\t Identifier : N/A", "\t Speed : 2.39GHz"}},
        {"no name, a binary vendor of 1024 bytes, a multi-string identifier",
         {Set(PROCESSOR_KEY, "VendorIdentifier", REG_BINARY, std::string(1024, 'v')),
          Delete(PROCESSOR_KEY, "ProcessorNameString"),
          Set(PROCESSOR_KEY, "Identifier", REG_MULTI_SZ, std::string("x86 Family 6\0two\0\0", 18)),
          Set(PROCESSOR_KEY, "~MHz", REG_DWORD, std::string("\xE7\x03\0\0", 4))},
         {"\t Processor Type : " + std::string(1023 - 19, 'v'), "\t Processor Name : N/A",
          "\t Identifier : x86 Family 6", "\t Speed : 999.00MHz"}},
        {"a name of blanks only, a vendor too long",
         {Text(PROCESSOR_KEY, "VendorIdentifier", std::string(5000, 'w')),
          Text(PROCESSOR_KEY, "ProcessorNameString", "    "),
          Set(PROCESSOR_KEY, "~MHz", REG_DWORD, std::string("\xE8\x03\0\0", 4))},
         {"\t Processor Type : N/A", "\t Processor Name : ", "\t Identifier : .*",
          "\t Speed : 1.00GHz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Apply(c.changes);
        std::vector<std::string> lines =
            SectionLines([] { WriteProcessorInfo(TRUE, NULL); });
        // Keeps the labelled lines in the order they were written, so the comparison by index
        // below also checks their order.
        std::vector<std::string> picked;
        for (const std::string& line : lines)
            for (const char* pszLabel : {"\t Processor Type : ", "\t Processor Name : ",
                                         "\t Identifier : ", "\t Speed : "})
                if (line.rfind(pszLabel, 0) == 0)
                    picked.push_back(line);
        // Must be fatal: the loop below uses the same index for both lists.
        ASSERT_EQ(c.expected.size(), picked.size()) << ShowLines(lines);
        for (size_t i = 0; i < picked.size(); i++) {
            // An expectation ending in ".*" gives only the start of the line.
            const std::string& want = c.expected[i];
            if (want.size() >= 2 && want.compare(want.size() - 2, 2, ".*") == 0) {
                // Searching backwards from position 0 can match at the start and nowhere else, so
                // 0 means the line begins with the wanted text.
                EXPECT_EQ(0u, picked[i].rfind(want.substr(0, want.size() - 2), 0)) << picked[i];
            } else {
                EXPECT_EQ(want, picked[i]);
            }
        }
        Undo();
    }
}

// A stand-in for the one-second clock measurement that counts its calls.
static int MeasureCalls = 0;
// 4321 MHz must appear as 4.32GHz, a speed the other row cannot give, so the line shows where the
// number came from.
static DWORD CountedMeasure()
{
    MeasureCalls++;
    return 4321;
}

TEST_F(HardwareDescription, ClockIsMeasuredOnlyWhenTheRegistryHasNone)
{
    struct Case {
        const char* pszName;
        std::vector<ValueChange> changes;
        int iMeasureCalls;
        const char* pszSpeed;
    } cases[] = {
        {"~MHz present", {Set(PROCESSOR_KEY, "~MHz", REG_DWORD, std::string("\xE7\x03\0\0", 4))},
         0, "\t Speed : 999.00MHz"},
        {"~MHz missing", {Delete(PROCESSOR_KEY, "~MHz")}, 1, "\t Speed : 4.32GHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Apply(c.changes);
        // The counter is global and would otherwise carry the previous row's calls into this one.
        MeasureCalls = 0;
        // Takes the measuring function as an argument, so the test needs no second of waiting and
        // can count the calls.
        std::vector<std::string> lines = SectionLines(
            [] { WriteProcessorInfoWith(TRUE, NULL, CountedMeasure); });
        EXPECT_EQ(c.iMeasureCalls, MeasureCalls);
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.pszSpeed))
            << ShowLines(lines);
        Undo();
    }
}

// The speed line's number in MHz.
static double SpeedLineMHz(const std::string& line)
{
    std::smatch match;
    static const std::regex speed("\t Speed : ([0-9]+\\.[0-9]{2})(MHz|GHz)");
    if (!std::regex_match(line, match, speed))
        return -1;
    return atof(match[1].str().c_str()) * (match[2] == "GHz" ? 1000 : 1);
}

TEST_F(HardwareDescription, ReportWithShapedValuesAndMeasuredClock)
{
    // Wine fills ~MHz from what the host reports; read it before it goes, as the clock the
    // measurement must come close to.
    DWORD dwRegistryMHz = 0;
    // Has to come before Apply, which deletes ~MHz so that the program is forced to measure.
    ASSERT_TRUE(GetRegistryDWORD(HKEY_LOCAL_MACHINE, PROCESSOR_KEY, "~MHz", &dwRegistryMHz));
    ASSERT_GT(dwRegistryMHz, 0u);
    // No Undo follows in this test; TearDown restores the values once the program has run and its
    // report has been checked.
    Apply({Set(SYSTEM_KEY, "SystemBIOSVersion", REG_MULTI_SZ,
               std::string("BOCHS  - 1\0Version 2.0\0\0", 25)),
           Text(SYSTEM_KEY, "SystemBIOSDate", "06/23/99"),
           Text(SYSTEM_KEY, "Identifier", "AT compatible"), Delete(SYSTEM_KEY, "VideoBIOSVersion"),
           Delete(SYSTEM_KEY, "VideoBIOSDate"),
           Text(PROCESSOR_KEY, "ProcessorNameString", "   Shaped Test Processor "),
           Delete(PROCESSOR_KEY, "~MHz")});

    std::string dir = MakeTempDir("general-hardware-report");
    DWORD dwStart = GetTickCount();
    ProcessResult result =
        RunProcess(CorvaleCommandLine("report.txt"), dir.c_str(), nullptr, 60000);
    // Unsigned subtraction stays right even if the tick count wraps to zero during the run.
    DWORD dwElapsed = GetTickCount() - dwStart;
    ASSERT_TRUE(result.bFinished);
    EXPECT_EQ(0u, result.dwExitCode);
    // The clock is counted over one second of sleep.
    EXPECT_GE(dwElapsed, 950u);
    std::string report;
    ASSERT_TRUE(ReadFileBytes(dir + "\\report.txt", &report));
    ExpectReportFrame(report);

    // The category's lines come with the blank ones around the block, hence the empty strings at
    // both ends of the list.
    std::vector<std::string> bios = ReportCategoryLines(report, "BIOS");
    EXPECT_EQ((std::vector<std::string>{"", "- System BIOS : ", "\t BIOS Version : BOCHS  - 1",
                                        "\t BIOS Date : 06/23/99", "\t Identifier : AT compatible ",
                                        "", "- Video BIOS :", "\t BIOS Version : N/A",
                                        "\t BIOS Date : N/A", ""}),
              bios)
        << ShowLines(bios);

    std::vector<std::string> general = ReportCategoryLines(report, "General");
    // Both stay empty if their line is missing, and the checks below then fail: an empty speed
    // line gives -1.
    std::string name, speed;
    for (const std::string& line : general) {
        if (line.rfind("\t Processor Name : ", 0) == 0)
            name = line;
        if (line.rfind("\t Speed : ", 0) == 0)
            speed = line;
    }
    // The three leading blanks are cut and the trailing one is kept, as in the section test above.
    EXPECT_EQ("\t Processor Name : Shaped Test Processor ", name);
    double dMeasured = SpeedLineMHz(speed);
    ASSERT_GT(dMeasured, 0) << speed;
    printf("clock measured over one second: %.0f MHz; ~MHz was %lu\n", dMeasured,
           (unsigned long)dwRegistryMHz);
    // Generous: the counter's rate and the host's figure differ a little, and a loaded
    // machine may stretch the second of sleep (more ticks), never shorten it.
    EXPECT_GE(dMeasured, dwRegistryMHz * 0.8) << speed << ", ~MHz was " << dwRegistryMHz;
    EXPECT_LE(dMeasured, dwRegistryMHz * 1.5) << speed << ", ~MHz was " << dwRegistryMHz;
}
