// TextOut: where the tables, the JSON lines and the page hand their text.
//
// The -o file (OutputFile), standard output (StreamOut) or, in the tests, a string.
#pragma once

#include <string_view>

namespace merge {

// Where the caller puts what a table writes; false when it could not be written.
class TextOut {
 public:
  virtual ~TextOut() = default;
  virtual bool Write(std::string_view data) = 0;
};

}  // namespace merge
