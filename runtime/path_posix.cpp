// Paths on a POSIX system: '/' separates, and there are no drives. A '\' is
// part of a name like any other character.

#include "runtime/path.h"

namespace runtime {

bool IsPathSeparator(char c) {
  return c == '/';
}

size_t DriveLength(std::string_view) {
  return 0;
}

}  // namespace runtime
