// Files read whole, on the careful open and the reads each platform gives
// (port.h).

#include "runtime/whole_file.h"

#include <algorithm>
#include <new>

#include "runtime/error_status.h"

namespace runtime {

int ReadWholeFile(const char* path, size_t limit, std::string& bytes, WholeFileFacts& facts) {
  FileHandle file = kNoFile;
  uint64_t size = 0;
  int error = OpenToRead(path, file, size, facts.kind);
  if (error == kErrorNotAFile) ReadLink(path, facts.link);
  if (error != 0) return error;
  if (size > limit) {
    facts.size = size;
    error = kErrorTooLarge;
  } else {
    error = ReadWholeStream(file, limit, bytes);
  }
  CloseFile(file);
  return error;
}

int ReadWholeStream(FileHandle file, size_t limit, std::string& bytes) {
  bytes.clear();
  char buffer[65536];
  for (;;) {
    // One byte more than the limit tells that there is more.
    size_t want = std::min(sizeof buffer, limit + 1 - bytes.size());
    size_t n = 0;
    if (int error = ReadSome(file, buffer, want, n)) return error;
    if (n == 0) return 0;
    // The string is the caller's, and so is its memory running out: it is
    // told by the code, as everything else here is.
    try {
      bytes.append(buffer, n);
    } catch (const std::bad_alloc&) {
      return kErrorOutOfMemory;
    }
    if (bytes.size() > limit) return kErrorTooLarge;
  }
}

}  // namespace runtime
