// The "BIOS" lines from crafted registry texts. The same section against a shaped registry is
// in HardwareTests.cpp.
#include "BIOS.h"
#include "SectionLines.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// Passes crafted sets of five texts straight to WriteBIOSLines and compares the captured lines
// whole, so labels, blanks and order count as much as the values. A null text stands for a value
// that was not read and gives N/A; an empty one keeps its label with nothing after it. The
// Identifier line ends in an extra blank when there is a text, but not after N/A.
TEST(BIOSBlock, LinesFromCraftedTexts)
{
    struct Case {
        const char* pszName;
        BIOSTexts texts;
        std::vector<std::string> expected;
    } cases[] = {
        {"every value read",
         {"BOCHS  - 1", "06/23/99", "AT compatible", "Cirrus Logic 5446", "01/01/97"},
         {"- System BIOS : ", "\t BIOS Version : BOCHS  - 1", "\t BIOS Date : 06/23/99",
          "\t Identifier : AT compatible ", "", "- Video BIOS :",
          "\t BIOS Version : Cirrus Logic 5446", "\t BIOS Date : 01/01/97"}},
        {"nothing read",
         {nullptr, nullptr, nullptr, nullptr, nullptr},
         {"- System BIOS : ", "\t BIOS Version : N/A", "\t BIOS Date : N/A",
          "\t Identifier : N/A", "", "- Video BIOS :", "\t BIOS Version : N/A",
          "\t BIOS Date : N/A"}},
        {"empty values",
         {"", "", "", "", ""},
         {"- System BIOS : ", "\t BIOS Version : ", "\t BIOS Date : ", "\t Identifier :  ", "",
          "- Video BIOS :", "\t BIOS Version : ", "\t BIOS Date : "}},
        {"percent signs are text",
         {"%s", "100%", "%d%n", nullptr, "%%"},
         {"- System BIOS : ", "\t BIOS Version : %s", "\t BIOS Date : 100%",
          "\t Identifier : %d%n ", "", "- Video BIOS :", "\t BIOS Version : N/A",
          "\t BIOS Date : %%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> lines =
            SectionLines([&c] { WriteBIOSLines(TRUE, NULL, &c.texts); });
        EXPECT_EQ(c.expected, lines) << ShowLines(lines);
    }
}

TEST(BIOSBlock, TextsTooLongForTheLineAreCut)
{
    // A value may hold 1024 characters; the line holds 1023 and its terminator. A cut
    // Identifier line still ends in its blank.
    std::string text(1024, 'x');
    // Each text alone is longer than a line has room for, so the label's length decides how much
    // survives.
    BIOSTexts texts = {text.c_str(), text.c_str(), text.c_str(), text.c_str(), text.c_str()};
    std::vector<std::string> lines =
        SectionLines([&texts] { WriteBIOSLines(TRUE, NULL, &texts); });
    // Stops here on a wrong count, since the checks below index up to lines[7].
    ASSERT_EQ(8u, lines.size()) << ShowLines(lines);
    // Gives the label plus as many x as fill 1023 characters: the 17 of the BIOS Version label
    // leave 1006.
    auto cut = [](const std::string& label) {
        return label + std::string(1023 - label.size(), 'x');
    };
    EXPECT_EQ(cut("\t BIOS Version : "), lines[1]);
    EXPECT_EQ(cut("\t BIOS Date : "), lines[2]);
    // The 16 is the label's 15 characters plus the closing blank: 15 + 1007 + 1 = 1023.
    std::string identifier = "\t Identifier : " + std::string(1023 - 16, 'x') + " ";
    EXPECT_EQ(identifier, lines[3]);
    EXPECT_EQ(cut("\t BIOS Version : "), lines[6]);
    EXPECT_EQ(cut("\t BIOS Date : "), lines[7]);
}
