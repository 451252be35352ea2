// Names in the file system on Windows.

#include <errno.h>

#include "runtime/win32/internal.h"

namespace runtime {

int FindKind(const char* name, FileKind& kind) {
  kind = FileKind::kNone;
  wchar_t wide[kFileNameSize];
  if (!WideName(name, wide)) return ENOENT;
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoFromSystem(GetLastError());
  kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kFolder : FileKind::kFile;
  return 0;
}

// The program follows no link of its own here: FindKind and every open go
// where the system leads them, and no name is told as a link.
int ReadLink(const char*, char (&target)[kFileNameSize]) {
  target[0] = '\0';
  return EINVAL;
}

int CurrentFolder(char (&path)[kFileNameSize]) {
  wchar_t wide[kFileNameSize];
  DWORD n = GetCurrentDirectoryW(kFileNameSize, wide);
  if (n == 0 || n >= kFileNameSize) {
    path[0] = '\0';
    return n == 0 ? ErrnoFromSystem(GetLastError()) : ENAMETOOLONG;
  }
  NarrowName(wide, path);
  return 0;
}

int EnterFolder(const char* path) {
  wchar_t wide[kFileNameSize];
  if (!WideName(path, wide)) return ENOENT;
  return SetCurrentDirectoryW(wide) ? 0 : ErrnoFromSystem(GetLastError());
}

int CheckReadable(const char* path) {
  DWORD error;
  HANDLE handle = OpenExisting(path, GENERIC_READ, error, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return ErrnoFromSystem(error);
  CloseHandle(handle);
  return 0;
}

}  // namespace runtime
