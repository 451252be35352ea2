// Names in the file system as the program speaks of them: where a path's
// file name begins, and what a name is, in words. Which characters separate
// a path's folders, and what a drive is, is each system's (port.h).
#pragma once

#include <string_view>

#include "runtime/port.h"

namespace runtime {

// What comes before the file's own name: the drive and folders, up to and
// with the last separator ("data/" of "data/NAME.ZKT"); "" when `path` is a
// name alone.
std::string_view FolderOf(std::string_view path);

// The file's own name, the last part of `path` ("NAME.ZKT" of
// "data/NAME.ZKT").
std::string_view BaseName(std::string_view path);

// What a name of `kind` is, in words for a message: "a folder", "a named
// pipe", ...; "something else" for kNone, where a caller has found a name of
// a kind the program has no word for.
const char* KindInWords(FileKind kind);

}  // namespace runtime
