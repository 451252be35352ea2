#include "runtime/block_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/error_status.h"
#include "runtime/folder_internal.h"

namespace runtime {
namespace {

uint16_t Fail(const BlockFile& file, int error, const char* operation,
              const char* reason = nullptr) {
  uint16_t code = static_cast<uint16_t>(error);
  SetErrorStatus(code, file.name, operation, reason);
  return code;
}

// What a name that is not a regular file is, where the code of a missing
// file would mislead: "it is a named pipe, not a file". The error status
// keeps the text to the end, so each kind's is made once, here.
const char* NotAFileReason(FileKind kind) {
  static char reasons[static_cast<int>(FileKind::kSocket) + 1][48];
  char* reason = reasons[static_cast<int>(kind)];
  if (reason[0] == '\0') {
    std::snprintf(reason, sizeof reasons[0], "it is %s, not a file", KindInWords(kind));
  }
  return reason;
}

// Sets `entry` to the current folder's first entry (in byte order) equal to
// `name` ignoring ASCII case, or to "" if there is none.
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

int OpenForReading(BlockFile& file, const char* name) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  std::snprintf(file.entry, sizeof file.entry, "%s", name);
  int fd = open(name, kFlags);
  if (fd < 0 && errno == ENOENT) {
    FindIgnoringCase(name, file.entry);
    if (file.entry[0] != '\0') fd = open(file.entry, kFlags);
    if (fd < 0 && file.entry[0] == '\0') errno = ENOENT;
  }
  return fd;
}

}  // namespace

uint16_t OpenBlockFile(BlockFile& file, const char* name, size_t block_size) {
  if (file.fd >= 0) CloseBlockFile(file);
  file.name = name;
  file.size = 0;
  int fd = OpenForReading(file, name);
  if (fd < 0) return Fail(file, errno, "opened");
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const FileKind kind = KindOf(st.st_mode);
    close(fd);
    if (kind == FileKind::kFolder) return Fail(file, EISDIR, "opened");
    return Fail(file, ENOENT, "opened", kind == FileKind::kNone ? nullptr : NotAFileReason(kind));
  }
  file.fd = fd;
  file.block_size = block_size;
  file.size = static_cast<uint64_t>(st.st_size);
  return 0;
}

uint16_t BlockFileSize(BlockFile& file, size_t& blocks) {
  blocks = 0;
  if (file.fd < 0) return Fail(file, kErrorFileNotOpen, "sized");
  struct stat st;
  if (fstat(file.fd, &st) != 0) return Fail(file, errno, "sized");
  file.size = static_cast<uint64_t>(st.st_size);
  blocks = static_cast<size_t>(file.size / file.block_size);
  return 0;
}

uint16_t ReadBlocks(BlockFile& file, void* dest, size_t blocks, size_t* bytes_read) {
  size_t unused;
  size_t& got = bytes_read != nullptr ? *bytes_read : unused;
  got = 0;
  if (file.fd < 0) return Fail(file, kErrorFileNotOpen, "read");
  auto* p = static_cast<uint8_t*>(dest);
  size_t wanted = blocks * file.block_size;
  while (got < wanted) {
    ssize_t n = read(file.fd, p + got, wanted - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return Fail(file, errno, "read");
    }
  }
  return got < wanted ? Fail(file, kErrorShortRead, "read whole") : 0;
}

uint16_t CloseBlockFile(BlockFile& file) {
  if (file.fd < 0) return Fail(file, kErrorFileNotOpen, "closed");
  int result = close(file.fd);
  file.fd = -1;
  return result != 0 && errno != EINTR ? Fail(file, errno, "closed") : 0;
}

}  // namespace runtime
