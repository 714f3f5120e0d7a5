// Runs section code and gives back the lines it wrote, through the same sink as report mode:
// into a report file in a scratch folder, so that no window is needed.
#pragma once

#include "InfoLine.h"
#include "TestSupport.h"

#include <string>
#include <vector>

// write() runs the section with its lines to the file: (TRUE, NULL, ...).
template <typename Write>
std::vector<std::string> SectionLines(Write write)
{
    std::string path = MakeTempDir("section-lines") + "\\lines.txt";
    if (!OpenInfoFile(path.c_str(), "sec")) {
        ADD_FAILURE() << "cannot open " << path << ": error " << GetLastError();
        return {};
    }
    write();
    std::string content;
    EXPECT_TRUE(CloseInfoFile() && ReadFileBytes(path, &content)) << path;
    return SplitCrLfLines(content);
}

// All lines, one per row with its tabs shown as \t, for failure messages.
inline std::string ShowLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += "  [";
        for (char c : line)
            text += c == '\t' ? std::string("\\t") : std::string(1, c);
        text += "]\n";
    }
    return text;
}
