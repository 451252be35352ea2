// The end of the program, whichever way it comes: the normal end, Ctrl-Break,
// the terminal gone and the memory failure all end here, and a break request
// through the same pieces from its handler. Also the line about the first
// failure on the standard error, at the prompt or at the end.

#include <termios.h>
#include <unistd.h>

#include "runtime/console.h"
#include "runtime/console_internal.h"
#include "runtime/error_status.h"
#include "runtime/printer.h"
#include "runtime/text_output.h"

namespace runtime {
namespace {

// The first failure was told at the prompt already; the end does not repeat it.
volatile sig_atomic_t g_failure_told = 0;

// Blocks every handler before the closing restore, so that no late signal
// (a SIGCONT, say) can undo it; the signals stay blocked until the process
// is gone.
[[noreturn]] void ExitProgram(int status, const char* stdout_line = nullptr, size_t size = 0) {
  BlockSignalsForGood();
  RestoreTerminal();
  // Nobody is left to tell if the standard output fails.
  if (size > 0) static_cast<void>(WriteAll(STDOUT_FILENO, stdout_line, size));
  TellFailureAtEnd();
  _exit(status);
}

}  // namespace

void ShowBreak() {
  tcflush(g_tty, TCIFLUSH);
  WriteAll(g_tty, "^C\r\n", 4);  // shown whatever the error status
}

// The screen stays silent about failures, as it always did; the operator
// who wonders why nothing was printed finds the reason on the standard
// error once the terminal is given back. Takes no memory: a signal handler
// calls it. Nobody is left to tell if the standard error fails.
void TellFailureAtEnd() {
  if (g_failure_told) return;
  char report[kFailureReportSize];
  size_t size = FormatFailureReport(Printer().lines, report);
  if (size > 0) static_cast<void>(WriteAll(STDERR_FILENO, report, size));
}

void TellFailureAtPrompt() {
  char report[kFailureReportSize];
  size_t size = FormatPromptReport(isatty(STDERR_FILENO) == 1, report);
  if (size == 0) return;
  static_cast<void>(WriteAll(STDERR_FILENO, report, size));
  g_failure_told = 1;
}

bool FailureToldAtPrompt() {
  return g_failure_told;
}

void ActOnBreakIfPending() {
  if (!g_break_pending) return;
  ShowBreak();
  ExitProgram(kBreakRequestStatus);
}

// The terminal went away while we waited for a key: end as a break request does.
void EndWithoutTerminal() {
  ExitProgram(kBreakRequestStatus);
}

void EndProgram(int status, std::string_view stdout_line) {
  ShowScreenAgainIfContinued();
  FlushScreen();
  ActOnBreakIfPending();
  ExitProgram(status, stdout_line.data(), stdout_line.size());
}

}  // namespace runtime
