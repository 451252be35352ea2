// Reading files on a POSIX system, where names differ by case.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/file_internal.h"
#include "runtime/folder_internal.h"

namespace runtime {
namespace {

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

}  // namespace

int OpenFileToRead(const char* name, char (&entry)[kFileNameSize], int& fd, uint64_t& size,
                   FileKind& kind) {
  // Not blocking: a named pipe without a writer must not hold the program up.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  std::snprintf(entry, sizeof entry, "%s", name);
  fd = open(name, kFlags);
  if (fd < 0 && errno == ENOENT) {
    FindIgnoringCase(name, entry);
    if (entry[0] == '\0') return ENOENT;
    fd = open(entry, kFlags);
  }
  if (fd < 0) return errno;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    kind = KindOf(st.st_mode);
    close(fd);
    fd = -1;
    return kind == FileKind::kFolder ? EISDIR : ENOENT;
  }
  size = static_cast<uint64_t>(st.st_size);
  return 0;
}

int SizeOfFile(int fd, uint64_t& size) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  size = static_cast<uint64_t>(st.st_size);
  return 0;
}

int ReadSome(int fd, void* dest, size_t size, size_t& got) {
  for (;;) {
    ssize_t n = read(fd, dest, size);
    if (n >= 0) {
      got = static_cast<size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

}  // namespace runtime
