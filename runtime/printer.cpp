#include "runtime/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "runtime/error_status.h"

namespace runtime {
namespace {
TextOutput g_printer;
}

void OpenPrinter() {
  int fd =
      open(kPrinterName, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    SetErrorStatus(static_cast<uint16_t>(errno));
    return;
  }
  // Non-blocking only for the open; a slow printer holds the printout up.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  g_printer.fd = fd;
}

TextOutput& Printer() {
  return g_printer;
}

}  // namespace runtime
