#include "runtime/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/error_status.h"
#include "runtime/folder_internal.h"
#include "runtime/text_output.h"

namespace runtime {
namespace {

int NotAFile(const char* path, mode_t mode, WholeFileFacts& facts) {
  facts.kind = KindOf(mode);
  ReadLink(path, facts.link);
  return kErrorNotAFile;
}

// Gives the new file `fd` the owner and group of the file it replaces, where
// the user may (root may, anyone a group they belong to); else it is theirs.
void KeepOwner(int fd, const struct stat& old) {
  if (old.st_uid == geteuid() && old.st_gid == getegid()) return;
  if (fchown(fd, old.st_uid, old.st_gid) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither may be given.
  }
}

}  // namespace

int ReadWholeFile(const char* path, size_t limit, std::string& bytes, WholeFileFacts& facts) {
  // What stands at the name decides before anything is opened, so that
  // opening a device or a pipe never does what opening it does; the
  // descriptor's own kind decides again, as the name may change meanwhile.
  struct stat st {};
  if (stat(path, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return NotAFile(path, st.st_mode, facts);
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = NotAFile(path, st.st_mode, facts);
  } else if (static_cast<uint64_t>(st.st_size) > limit) {
    facts.size = static_cast<uint64_t>(st.st_size);
    error = kErrorTooLarge;
  } else {
    error = ReadWholeStream(fd, limit, bytes);
  }
  close(fd);
  return error;
}

int WriteFileAtomically(const char* path, const void* data, size_t size, WholeFileFacts& facts) {
  // Only a file is replaced: a rename over a device, a named pipe or a link
  // would put a file in its place.
  mode_t mode = 0644;
  struct stat old {};
  const bool replacing = lstat(path, &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) return NotAFile(path, old.st_mode, facts);
  if (replacing) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }

  // ".NAME.XXXXXX" beside NAME; a name too long for the system is too long
  // here as well.
  const char* slash = std::strrchr(path, '/');
  const int folder_length = slash == nullptr ? 0 : static_cast<int>(slash - path + 1);
  char temp[kFileNameSize];
  int length =
      std::snprintf(temp, sizeof temp, "%.*s.%s.XXXXXX", folder_length, path, path + folder_length);
  const bool fits = length >= 0 && static_cast<size_t>(length) < sizeof temp;
  int fd = fits ? mkstemp(temp) : -1;
  if (fd < 0) {
    facts.making_temporary = true;
    return fits ? errno : ENAMETOOLONG;
  }
  int error = WriteAll(fd, data, size);
  // The permissions after the owner, as a change of owner may clear some.
  if (error == 0 && replacing) KeepOwner(fd, old);
  if (error == 0 && fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp, path) != 0) error = errno;
  if (error != 0) unlink(temp);
  return error;
}

void FailWritesPastSizeLimit() {
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace runtime
