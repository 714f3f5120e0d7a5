// corvale-merge: turns a folder of Corvale reports into one CSV table, or compares two reports.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "Merge.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // The table's CR LF must reach a redirected standard output unchanged.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    return merge::RunMerge(args, stdout, stderr);
  } catch (const std::exception& e) {
    // Out of memory, or a file system failure that the library reports by throwing.
    std::fprintf(stderr, "corvale-merge: %s\n", e.what());
    return merge::kExitUsage;
  }
}
