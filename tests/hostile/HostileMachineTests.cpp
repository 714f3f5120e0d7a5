// Hostile machines, end to end: the real Corvale.exe run where the environment and the current
// folder hold what a careless setup can leave there. The report must always be complete (exit
// code 0, every category framed), and the lines that show those texts must show the real
// text, cut to fit its line, never a stale or overrun buffer.
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Text of exactly iLen characters that mixes path-like characters with percent signs and
// tabs (kept in values: the report must show them as they are).
std::string HostileText(size_t iLen, char cFirst)
{
    static const char pattern[] = "\\dir%PATH%\tx;";
    std::string text;
    text += cFirst;
    while (text.size() < iLen)
        text += pattern[text.size() % (sizeof(pattern) - 1)];
    text.resize(iLen);
    return text;
}

// The line of a block that starts with the given label, or null.
const std::string* FindLine(const std::vector<std::string>& block, const std::string& label)
{
    for (const std::string& line : block)
        if (line.compare(0, label.size(), label) == 0)
            return &line;
    return nullptr;
}

// A value's line: absent for 3 characters or fewer; otherwise the label, the value and the
// trailing blank, cut to the 1023 characters that the line buffer holds.
void ExpectValueLine(const std::vector<std::string>& block, const std::string& label,
                     const std::string& value)
{
    const std::string* pLine = FindLine(block, label);
    if (value.size() <= 3) {
        EXPECT_EQ(nullptr, pLine) << label << " shown for a value of " << value.size();
        return;
    }
    ASSERT_NE(nullptr, pLine) << label << " missing for a value of " << value.size();
    std::string full = label + value + " ";
    EXPECT_LE(pLine->size(), 1023u);
    EXPECT_EQ(full.substr(0, std::min<size_t>(full.size(), 1023)), *pLine)
        << label << " for a value of " << value.size();
}

}  // namespace

TEST(HostileMachine, InterpreterAndSearchPathOfEveryLength)
{
    std::string dir = MakeTempDir("hostile-environment");
    std::vector<std::string> base = CurrentEnvironment({"COMSPEC", "PATH"});
    // Names that hold percent signs and tabs: nothing reads them, nothing may trip on them.
    base.push_back("ODD%NAME%=%COMSPEC%");
    base.push_back("TAB\tNAME=tab\tvalue");

    for (size_t iLen : {0u, 3u, 4u, 1023u, 1024u, 8000u}) {
        SCOPED_TRACE("length " + std::to_string(iLen));
        std::string comspec = HostileText(iLen, 'C');
        std::string path = HostileText(iLen, 'P');
        std::vector<std::string> vars = base;
        vars.push_back("COMSPEC=" + comspec);
        vars.push_back("Path=" + path);
        std::string env = MakeEnvironmentBlock(vars);

        std::string report = dir + "\\env-" + std::to_string(iLen) + ".txt";
        ProcessResult result = RunProcess(CorvaleCommandLine(report), dir.c_str(),
                                          env.c_str());
        ASSERT_TRUE(result.bFinished);
        EXPECT_EQ(0u, result.dwExitCode);
        std::string content;
        ASSERT_TRUE(ReadFileBytes(report, &content));
        ExpectReportFrame(content);

        std::vector<std::string> block = ReportCategoryLines(content, "Environment");
        ExpectValueLine(block, "\t Interpreter: ", comspec);
        ExpectValueLine(block, "\t Path: ", path);
    }
}
