#include "runtime/runtime.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/console.h"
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

// Whether the stack could fail to grow later on: under a limit on the address
// space, or where the system commits memory strictly (when that cannot be
// read, it is taken as so).
bool StackMayFailToGrow() {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) return true;
  int fd = open("/proc/sys/vm/overcommit_memory", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char mode = '2';
  bool read_mode = read(fd, &mode, 1) == 1;
  close(fd);
  return !read_mode || mode == '2';
}

// Takes the stack the program will ever need now, while a failure still
// ends it before anything is shown: a stack that cannot grow later would end
// the program by a crash instead of the runtime error line. Only done where
// that can happen, since each page's first touch costs a page fault (on a
// virtual machine, all 64 of them cost more than printing the example data).
__attribute__((noinline)) void TouchStack() {
  volatile char reserve[256 * 1024];
  for (size_t i = 0; i < sizeof reserve; i += 4096) reserve[i] = 0;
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
  if (StackMayFailToGrow()) TouchStack();
  StopWhenNewFails();
  InstallSignalHandlers();
  OpenPrinter();
  SetUpConsole();
}

}  // namespace runtime
