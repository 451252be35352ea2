// The part of folder.h that is the same on every system.

#include "runtime/folder.h"

namespace runtime {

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
