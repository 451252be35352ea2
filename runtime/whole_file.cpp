// A stream read whole, on what each platform gives (file_internal.h); the
// rest of whole_file.h is each platform's own (whole_file_*.cpp).

#include "runtime/whole_file.h"

#include <algorithm>
#include <new>

#include "runtime/error_status.h"
#include "runtime/file_internal.h"

namespace runtime {

int ReadWholeStream(int fd, size_t limit, std::string& bytes) {
  bytes.clear();
  char buffer[65536];
  for (;;) {
    // One byte more than the limit tells that there is more.
    size_t want = std::min(sizeof buffer, limit + 1 - bytes.size());
    size_t n = 0;
    if (int error = ReadSome(fd, buffer, want, n)) return error;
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
