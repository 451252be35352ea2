// The part of path.h that is the same on every system; path_posix.cpp and
// path_win32.cpp say what separates and what a drive is.

#include "runtime/path.h"

namespace runtime {

std::string_view FolderOf(std::string_view path) {
  const size_t drive = DriveLength(path);
  size_t end = path.size();
  while (end > drive && !IsPathSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

std::string_view BaseName(std::string_view path) {
  return path.substr(FolderOf(path).size());
}

}  // namespace runtime
