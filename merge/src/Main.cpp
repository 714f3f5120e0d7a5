// corvale-merge's entry point: the console and the signals set up, then RunMerge (Merge.h).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#endif

#include "Files.h"
#include "Inputs.h"
#include "Merge.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // The table's CR LF must reach a redirected standard output unchanged.
  _setmode(_fileno(stdout), _O_BINARY);
#else
  // A file-size limit (ulimit -f) must fail the write with EFBIG, which the program reports,
  // rather than end the process before it can say why and remove its new file.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  merge::RemoveNewFileOnSignals();
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    return merge::RunMerge(args, stdout, stderr);
  } catch (const std::exception& e) {
    // Out of memory, or a file system failure that the library reports by throwing.
    merge::Say(stderr, e.what());
    return merge::kExitTrouble;
  }
}
