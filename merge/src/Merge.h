// The command: corvale-merge [--codepage N] [-o FILE] PATH...
//              corvale-merge [--codepage N] [-o FILE] [--all] --diff A.txt B.txt
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace merge {

enum ExitCode { kExitOk = 0, kExitSkipped = 1, kExitUsage = 2 };

// Runs the command with its arguments (without the program name). Output goes to the -o file
// or to out; messages to err. Returns the exit code.
int RunMerge(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace merge
