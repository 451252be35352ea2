// The process and its command line on a POSIX system. The arguments come as
// they were given, and a path has '/' alone between its folders: a '\' is
// part of a name like any other character, and there are no drives.

#include <string.h>
#include <unistd.h>

#include "runtime/port.h"

// Start of the program's code, provided by the linker.
extern "C" char __executable_start;

namespace runtime {

const char* ErrorDescription(int code) {
  // The description alone, which takes no memory, unlike strerror's
  // translated text.
  const char* text = strerrordesc_np(code);
  return text != nullptr ? text : "unknown error";
}

uintptr_t ImageStart() {
  return reinterpret_cast<uintptr_t>(&__executable_start);
}

void TakeArguments(int&, char**&) {}

bool IsHelpOption(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

bool IsPathSeparator(char c) {
  return c == '/';
}

size_t DriveLength(std::string_view) {
  return 0;
}

void EndProcess(int status) {
  _exit(status);
}

}  // namespace runtime
