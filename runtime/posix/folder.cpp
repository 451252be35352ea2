// Names in the file system on a POSIX system.

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/posix/internal.h"

namespace runtime {

// Thin wrappers over system calls that return 0 or the errno and hand results back through
// reference parameters, with KindOf turning mode bits into a FileKind.
FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kFile;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISLNK(mode)) return FileKind::kLink;
  if (S_ISFIFO(mode)) return FileKind::kNamedPipe;
  if (S_ISCHR(mode)) return FileKind::kCharacterDevice;
  if (S_ISBLK(mode)) return FileKind::kBlockDevice;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kNone;
}

int FindKind(const char* name, FileKind& kind) {
  struct stat st {};
  kind = FileKind::kNone;
  // stat follows links, so kLink never comes back; a dangling link gives ENOENT and kNone.
  if (stat(name, &st) != 0) return errno;
  kind = KindOf(st.st_mode);
  return 0;
}

int ReadLink(const char* name, char (&target)[kFileNameSize]) {
  ssize_t n = readlink(name, target, sizeof target - 1);
  // readlink adds no terminating zero; on failure, such as EINVAL for a non-link, the target
  // becomes empty.
  target[n > 0 ? n : 0] = '\0';
  if (n < 0) return errno;
  return n == 0 ? EINVAL : 0;
}

int CurrentFolder(char (&path)[kFileNameSize]) {
  if (getcwd(path, sizeof path) != nullptr) return 0;
  path[0] = '\0';
  return errno;
}

int EnterFolder(const char* path) {
  return chdir(path) == 0 ? 0 : errno;
}

int CheckReadable(const char* path) {
  // Judged by the real user ID, not the effective one.
  return access(path, R_OK) == 0 ? 0 : errno;
}

}  // namespace runtime
