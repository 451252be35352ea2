/*
 * Splits a path at one point, so that FolderOf and BaseName give views into the caller's
 * characters that join back into the whole path, and puts file kinds into words.
 */
#include "runtime/path.h"

namespace runtime {

std::string_view FolderOf(std::string_view path) {
  // The backward scan stops here, so a drive stays with the folder even without a separator: with
  // a drive length of 2, "c:NAME.ZKT" gives "c:".
  const size_t drive = DriveLength(path);
  size_t end = path.size();
  while (end > drive && !IsPathSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

std::string_view BaseName(std::string_view path) {
  return path.substr(FolderOf(path).size());
}

const char* KindInWords(FileKind kind) {
  switch (kind) {
    case FileKind::kNone:
      break;
    case FileKind::kFile:
      return "a file";
    case FileKind::kFolder:
      return "a folder";
    case FileKind::kLink:
      return "a symbolic link";
    case FileKind::kNamedPipe:
      return "a named pipe";
    case FileKind::kCharacterDevice:
      return "a character device";
    case FileKind::kBlockDevice:
      return "a block device";
    case FileKind::kSocket:
      return "a socket";
  }
  return "something else";
}

}  // namespace runtime
