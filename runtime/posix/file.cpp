// Files read and written on a POSIX system, where names differ by case.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/error_status.h"
#include "runtime/posix/internal.h"

namespace runtime {
namespace {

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

FileHandle StandardInput() {
  return STDIN_FILENO;
}

FileHandle StandardOutput() {
  return STDOUT_FILENO;
}

FileHandle StandardError() {
  return STDERR_FILENO;
}

bool IsTerminal(FileHandle file) {
  return isatty(static_cast<int>(file)) == 1;
}

int OpenToRead(const char* name, FileHandle& file, uint64_t& size, FileKind& kind) {
  file = kNoFile;
  struct stat st {};
  if (stat(name, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) {
    kind = KindOf(st.st_mode);
    return kErrorNotAFile;
  }
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    kind = KindOf(st.st_mode);
    error = kErrorNotAFile;
  }
  if (error != 0) {
    close(fd);
    return error;
  }
  file = fd;
  size = static_cast<uint64_t>(st.st_size);
  return 0;
}

void FindIgnoringCase(const char* name, char (&entry)[kFileNameSize]) {
  entry[0] = '\0';
  DIR* dir = opendir(".");
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    if (strcasecmp(e->d_name, name) == 0 &&
        (entry[0] == '\0' || std::strcmp(entry, e->d_name) > 0)) {
      std::snprintf(entry, sizeof entry, "%s", e->d_name);
    }
  }
  closedir(dir);
}

int SizeOfFile(FileHandle file, uint64_t& size) {
  struct stat st {};
  if (fstat(static_cast<int>(file), &st) != 0) return errno;
  size = static_cast<uint64_t>(st.st_size);
  return 0;
}

int ReadSome(FileHandle file, void* dest, size_t size, size_t& got) {
  for (;;) {
    ssize_t n = read(static_cast<int>(file), dest, size);
    if (n >= 0) {
      got = static_cast<size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int WriteAll(FileHandle file, const void* data, size_t size) {
  const int fd = static_cast<int>(file);
  auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n > 0) {
      p += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd, POLLOUT, 0};
      poll(&pfd, 1, -1);
    } else {
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

int CloseFile(FileHandle file) {
  return close(static_cast<int>(file)) == 0 || errno == EINTR ? 0 : errno;
}

int WriteFileAtomically(const char* path, const void* data, size_t size, WholeFileFacts& facts) {
  // Only a file is replaced: a rename over a device, a named pipe or a link
  // would put a file in its place.
  mode_t mode = 0644;
  struct stat old {};
  const bool replacing = lstat(path, &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) {
    facts.kind = KindOf(old.st_mode);
    ReadLink(path, facts.link);
    return kErrorNotAFile;
  }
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
