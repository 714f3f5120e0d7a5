// RunMerge: the whole command, from its arguments to its exit code.
//
// The command: corvale-merge [--codepage N] [--raw] [-o FILE] PATH...
//              corvale-merge [--codepage N] --long [-o FILE] PATH...
//              corvale-merge [--codepage N] [--latest] --json [-o FILE] PATH...
//              corvale-merge [--codepage N] [--latest] [--stale-days N] --html FILE [--since BEFORE] PATH...
//              corvale-merge [--codepage N] [-o FILE] [--all] --diff A.txt B.txt
//              corvale-merge [--codepage N] [-r] [--raw | --json] [--all] [-o FILE] --changes BEFORE AFTER
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ExitCode.h"

namespace merge {

// Runs the command with its arguments (without the program name). Output goes to the -o file
// or to out; messages to err. Returns the exit code.
int RunMerge(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace merge
