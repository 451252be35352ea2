// Writing to a descriptor on a POSIX system.

#include "runtime/text_output.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>

namespace runtime {

int WriteAll(int fd, const void* data, size_t size) {
  auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n > 0) {
      p += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A full non-blocking descriptor: waits without limit, then the next write reports any
      // error.
      pollfd pfd{fd, POLLOUT, 0};
      poll(&pfd, 1, -1);
    } else {
      // A write of zero bytes sets no errno, so EIO ends the loop.
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

int CloseDescriptor(int fd) {
  // An interrupted close is not tried again, as the number may already be reused.
  return close(fd) == 0 || errno == EINTR ? 0 : errno;
}

}  // namespace runtime
