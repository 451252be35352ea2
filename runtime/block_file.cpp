#include "runtime/block_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/error_status.h"

namespace runtime {
namespace {

void Fail(const BlockFile& file, int error, const char* operation) {
  SetErrorStatus(static_cast<uint16_t>(error), file.name, operation);
}

// The current folder's first entry (in byte order) equal to `name` ignoring
// ASCII case, or "" if there is none.
std::string FindIgnoringCase(const char* name) {
  std::string found;
  DIR* dir = opendir(".");
  if (dir == nullptr) return found;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name) == 0 && (found.empty() || found > entry->d_name)) {
      found = entry->d_name;
    }
  }
  closedir(dir);
  return found;
}

int OpenForReading(const char* name) {
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    std::string other = FindIgnoringCase(name);
    if (!other.empty()) fd = open(other.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && other.empty()) errno = ENOENT;
  }
  return fd;
}

}  // namespace

void OpenBlockFile(BlockFile& file, const char* name, size_t block_size) {
  if (file.fd >= 0) CloseBlockFile(file);
  file.name = name;
  int fd = OpenForReading(name);
  if (fd < 0) {
    Fail(file, errno, "opened");
    return;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
    close(fd);
    Fail(file, error, "opened");
    return;
  }
  file.fd = fd;
  file.block_size = block_size;
}

size_t BlockFileSize(BlockFile& file) {
  if (file.fd < 0) {
    Fail(file, kErrorFileNotOpen, "sized");
    return 0;
  }
  struct stat st;
  if (fstat(file.fd, &st) != 0) {
    Fail(file, errno, "sized");
    return 0;
  }
  return static_cast<size_t>(st.st_size) / file.block_size;
}

void ReadBlocks(BlockFile& file, void* dest, size_t blocks) {
  if (file.fd < 0) {
    Fail(file, kErrorFileNotOpen, "read");
    return;
  }
  auto* p = static_cast<uint8_t*>(dest);
  size_t wanted = blocks * file.block_size;
  size_t got = 0;
  while (got < wanted) {
    ssize_t n = read(file.fd, p + got, wanted - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      Fail(file, errno, "read");
      return;
    }
  }
  if (got < wanted) Fail(file, kErrorShortRead, "read whole");
}

void CloseBlockFile(BlockFile& file) {
  if (file.fd < 0) {
    Fail(file, kErrorFileNotOpen, "closed");
    return;
  }
  int result = close(file.fd);
  file.fd = -1;
  if (result != 0 && errno != EINTR) Fail(file, errno, "closed");
}

}  // namespace runtime
