#include "runtime/runtime.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/console.h"
#include "runtime/console_internal.h"
#include "runtime/memory.h"
#include "runtime/printer.h"
#include "runtime/text_output.h"

namespace runtime {
namespace {

// With 0, 1 or 2 closed by whoever started us, the next file opened would
// take its place: the terminal would become the standard input, or the
// printer the standard output that the runtime error line is written to.
void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) continue;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

}  // namespace

void StartRuntime() {
  OpenClosedStandardDescriptors();
  if (!OpenConsole()) {
    static constexpr char kNoTerminal[] =
        "titlelist: no terminal: start it from a terminal window or console\n";
    // Nothing more can be done if even that fails.
    static_cast<void>(WriteAll(STDERR_FILENO, kNoTerminal, sizeof kNoTerminal - 1));
    _exit(1);
  }
  StopWhenNewFails();
  InstallSignalHandlers();
  TakeStackAhead();
  OpenPrinter();
  SetUpConsole();
}

}  // namespace runtime
