#include "zkt/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "runtime/text_output.h"
#include "zkt/cli.h"

namespace zkt {
namespace {

[[noreturn]] void CannotRead(const std::string& name, int error) {
  throw DataError("cannot read " + name + ": " + std::strerror(error));
}

// "NAME (a link to TARGET)" for a link, else "NAME".
std::string NameAndLink(const std::string& path) {
  char target[PATH_MAX];
  ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  if (n <= 0) return path;
  return path + " (a link to " + std::string(target, static_cast<size_t>(n)) + ")";
}

[[noreturn]] void NotAFile(const std::string& path, mode_t mode, const InputRules& rules) {
  throw DataError(NameAndLink(path) + " is " + KindOf(mode) + ", not a file: " + rules.not_a_file);
}

[[noreturn]] void TooLarge(const std::string& name, const std::string& size,
                           const InputRules& rules) {
  throw DataError(name + " holds " + size + " bytes, " + rules.too_large);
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

struct Descriptor {
  int fd;
  ~Descriptor() { close(fd); }
};

}  // namespace

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

std::string ReadInputFd(int fd, const std::string& name, const InputRules& rules) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    // One byte more than the limit tells that there is more.
    size_t want = std::min(sizeof buffer, rules.limit + 1 - bytes.size());
    ssize_t n = read(fd, buffer, want);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
      if (bytes.size() > rules.limit) {
        TooLarge(name, "more than " + std::to_string(rules.limit), rules);
      }
    } else if (n == 0) {
      return bytes;
    } else if (errno != EINTR) {
      CannotRead(name, errno);
    }
  }
}

std::string ReadInputFile(const std::string& path, const InputRules& rules) {
  // What stands at the name decides before anything is opened, so that
  // opening a device or a pipe never does what opening it does; the
  // descriptor's own kind decides again, as the name may change meanwhile.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) CannotRead(path, errno);
  if (!S_ISREG(st.st_mode)) NotAFile(path, st.st_mode, rules);
  Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) CannotRead(path, errno);
  if (fstat(file.fd, &st) != 0) CannotRead(path, errno);
  if (!S_ISREG(st.st_mode)) NotAFile(path, st.st_mode, rules);
  if (static_cast<uint64_t>(st.st_size) > rules.limit) {
    TooLarge(path, std::to_string(st.st_size), rules);
  }
  return ReadInputFd(file.fd, path, rules);
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

  // Only a file is replaced: a rename over a device, a named pipe or a link
  // would put a file in its place.
  mode_t mode = 0644;
  struct stat old {};
  const bool replacing = lstat(path.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) {
    throw DataError("cannot write " + NameAndLink(path) + ": it is " + KindOf(old.st_mode) +
                    ", and only a file is replaced");
  }
  if (replacing) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }

  std::string temp = (slash == std::string::npos ? "" : folder) + "." + base + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) throw DataError("cannot write in " + folder + ": " + std::strerror(errno));
  int error = runtime::WriteAll(fd, bytes.data(), bytes.size());
  // The permissions after the owner, as a change of owner may clear some.
  if (error == 0 && replacing) KeepOwner(fd, old);
  if (error == 0 && fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    throw DataError("cannot write " + path + ": " + std::strerror(error));
  }
}

}  // namespace zkt
