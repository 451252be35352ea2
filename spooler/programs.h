// The programs titlelist-lp runs besides titlelist (lpstat, lpoptions, zkt,
// lp, cancel): each run to its end, with its standard output kept for what
// it tells.
#pragma once

#include <string>

namespace spooler {

struct Run {
  const char* const* argv = nullptr;  // the program's name, its arguments, a null pointer
  int input = -1;                     // its standard input, or titlelist-lp's when -1
  bool quiet = false;                 // its standard error on the null device
  bool c_locale = true;               // English output, which is what is read from it
  bool shielded = false;              // ends what it began whatever signal comes (process.h)
};

struct Ran {
  int error = 0;       // it could not be started or its output not read: the errno
  int status = -1;     // its exit status, or 128 plus the signal that ended it
  std::string output;  // what it wrote on its standard output
};

Ran RunToEnd(const Run& run);

}  // namespace spooler
