// Paths on Windows: '\' separates, and '/' as well, as the system takes
// both; a path may start with a drive, a letter and a colon ("C:", where
// "C:NAME.ZKT" is NAME.ZKT in that drive's current folder).

#include "runtime/path.h"

namespace runtime {

bool IsPathSeparator(char c) {
  return c == '\\' || c == '/';
}

size_t DriveLength(std::string_view path) {
  const bool letter = path.size() >= 2 &&
                      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path[1] == ':' ? 2 : 0;
}

}  // namespace runtime
