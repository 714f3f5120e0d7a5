// Runs section code against a hidden list box and gives back the lines it wrote.
#pragma once

#include "TestSupport.h"

#include <string>
#include <vector>

template <typename Write>
std::vector<std::string> SectionLines(Write write)
{
    TestListBox box;
    write(box.hList);
    return ListBoxItems(box.hList);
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
