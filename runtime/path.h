// Paths as the system writes them: which characters separate the folders
// of a path, and where the file's own name begins. On POSIX systems a '/'
// separates; on Windows a '\' or a '/', after the drive ("C:") that a path
// may start with.
#pragma once

#include <cstddef>
#include <string_view>

namespace runtime {

// Whether `c` separates the folders of a path.
bool IsPathSeparator(char c);

// How many characters of the drive `path` starts with ("C:"); 0 when it
// starts with none, and always on a system without drives.
size_t DriveLength(std::string_view path);

// What comes before the file's own name: the drive and folders, up to and
// with the last separator ("data/" of "data/NAME.ZKT"); "" when `path` is a
// name alone.
std::string_view FolderOf(std::string_view path);

// The file's own name, the last part of `path` ("NAME.ZKT" of
// "data/NAME.ZKT").
std::string_view BaseName(std::string_view path);

}  // namespace runtime
