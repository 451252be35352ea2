// The command line on a POSIX system: the arguments as they were given.

#include "runtime/arguments.h"

namespace runtime {

void TakeArguments(int&, char**&) {}

bool IsHelpOption(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

}  // namespace runtime
