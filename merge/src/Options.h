// The command line: what each option takes, which options go together, and the usage text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Codepage.h"

namespace merge {

struct Options {
  std::string output;
  Codepage codepage = Codepage::Windows1252;
  bool diff = false;
  bool changes = false;
  bool all = false;
  bool raw = false;
  bool longTable = false;
  bool bytes = false;
  bool recursive = false;
  bool latest = false;
  bool json = false;
  std::string html;
  std::string since;  // --since BEFORE: the page's section of what changed
  int staleDays = -1;  // -1: not given
  std::vector<std::string> paths;
};

// The default of --stale-days.
constexpr int kStaleDays = 7;

// Writes the message, then the usage text, to err; returns the exit code of a usage error.
int Usage(std::FILE* err, const std::string& message);

// Returns -1 when the options are sound, else the exit code to end with: --help and --version
// answer on out, a usage error is named on err.
int ParseOptions(const std::vector<std::string>& args, Options& options, std::FILE* out,
                 std::FILE* err);

}  // namespace merge
