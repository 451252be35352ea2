#include "runtime/console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/error_status.h"
#include "runtime/key_decoder.h"
#include "runtime/printer.h"
#include "runtime/terminal_charset.h"
#include "runtime/text_output.h"

namespace runtime {
namespace {

constexpr uint8_t kCtrlBackslash = 0x1C;
constexpr uint8_t kCtrlC = 0x03;
constexpr int kBreakRequestStatus = 255;

// ---- State ----------------------------------------------------------------

int g_tty = -1;
TextOutput g_screen;
KeyDecoder g_keys;

// Read by the signal handlers, so written only before they are installed
// (g_saved) or with their signals blocked (g_active, g_raw).
termios g_saved;
termios g_active;
// Raw mode is wanted: set while the program runs, also while a stop has
// given the terminal back, and cleared by the closing restore.
volatile sig_atomic_t g_raw = 0;

// How long a lone Esc waits for the rest of a sequence.
int g_escape_delay_ms = kEscapeDelayMs;

volatile sig_atomic_t g_break_pending = 0;

// ---- Signals --------------------------------------------------------------

// Handled for the console: the break key, the break requests, stop and
// continue.
constexpr int kConsoleSignals[] = {SIGQUIT, SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};
// Signals that end the process by default. Each gives the terminal back and
// then ends the process by its own default action, so that the shell still
// reports it and a crash still leaves its core dump.
constexpr int kFatalSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,   SIGXCPU,
                                 SIGSYS,  SIGTRAP, SIGIO,   SIGPWR,    SIGSTKFLT, SIGSEGV,
                                 SIGBUS,  SIGILL,  SIGFPE,  SIGABRT};

// Every signal whose handler touches the terminal state. No handler
// interrupts another, and the program's own changes of that state block them.
sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kConsoleSignals) sigaddset(&set, sig);
  for (int sig : kFatalSignals) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

struct SignalsBlocked {
  sigset_t old;
  SignalsBlocked() {
    sigset_t block = HandledSignals();
    sigprocmask(SIG_BLOCK, &block, &old);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;
};

void InstallHandler(int sig, void (*handler)(int), int flags = SA_RESTART) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_mask = HandledSignals();
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// ---- Raw mode -------------------------------------------------------------

// Changes the terminal only from the foreground: a program in the background
// would be stopped by the change, and its terminal was given back when it was
// stopped. SIGTTOU stays blocked meanwhile for a program sent to the
// background between the check and the change.
void ApplySettings(const termios& settings) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  if (tcgetpgrp(g_tty) == getpgrp()) tcsetattr(g_tty, TCSANOW, &settings);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Called with the handled signals blocked, or from a handler.
void RestoreTerminal() {
  if (!g_raw) return;
  g_raw = 0;
  ApplySettings(g_saved);
}

void EnterRawMode() {
  SignalsBlocked blocked;
  g_raw = 1;  // before the change, so that no signal finds raw mode unnoted
  ApplySettings(g_active);
}

// ---- Signal handlers ------------------------------------------------------

// Noted only; a waiting key read is woken by the signal itself (see ReadKey).
void OnBreakKey(int) {
  g_break_pending = 1;
}

void ShowBreak() {
  tcflush(g_tty, TCIFLUSH);
  WriteAll(g_tty, "^C\r\n", 4);  // shown whatever the error status
}

// A break request of the system ends the program at once, through the same
// end as any other: a Ctrl-Break still pending shows its "^C" first, also
// one whose signal waits behind this one (the lower number comes first).
void OnBreakRequest(int) {
  sigset_t pending;
  sigpending(&pending);
  if (g_break_pending || sigismember(&pending, SIGQUIT) == 1) ShowBreak();
  RestoreTerminal();
  _exit(kBreakRequestStatus);
}

// Installed with SA_RESETHAND: the signal raised again here is delivered with
// its default action as soon as the handler returns. A fault raised by an
// instruction strikes again when it is retried, now with the default action.
void OnFatalSignal(int sig) {
  RestoreTerminal();
  raise(sig);
}

// Suspended by a stop signal: give the terminal back, then stop for real.
void OnStop(int) {
  int saved_errno = errno;
  if (g_raw) ApplySettings(g_saved);
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the stop happens here
  // Continued, or the stop was discarded (a process group that no shell
  // watches over is never stopped by it): either way the program goes on,
  // in raw mode again.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  InstallHandler(SIGTSTP, OnStop);
  if (g_raw) ApplySettings(g_active);
  errno = saved_errno;
}

// Continued after a stop that the program could not prepare for (SIGSTOP),
// or brought back into the foreground.
void OnContinue(int) {
  int saved_errno = errno;
  if (g_raw) ApplySettings(g_active);
  errno = saved_errno;
}

// ---- Program end ----------------------------------------------------------

// Removes every handler before the closing restore, so that no late signal
// (a SIGCONT, say) can undo it; the signals stay blocked until the process
// is gone.
[[noreturn]] void ExitProgram(int status, const char* stdout_line = nullptr, size_t size = 0) {
  sigset_t all = HandledSignals();
  sigprocmask(SIG_BLOCK, &all, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&all, sig) == 1) signal(sig, SIG_DFL);
  }
  RestoreTerminal();
  // Nobody is left to tell if the standard output or error fails.
  if (size > 0) static_cast<void>(WriteAll(STDOUT_FILENO, stdout_line, size));
  // The screen stays silent about failures, as it always did; the operator
  // who wonders why nothing was printed finds the reason here.
  char report[kFailureReportSize];
  size_t report_size = FormatFailureReport(Printer().lines, report);
  if (report_size > 0) static_cast<void>(WriteAll(STDERR_FILENO, report, report_size));
  _exit(status);
}

void ActOnBreakIfPending() {
  if (!g_break_pending) return;
  ShowBreak();
  ResetKeyDecoder(g_keys);
  ExitProgram(kBreakRequestStatus);
}

// The terminal went away while we waited for a key: end as a break request does.
[[noreturn]] void EndWithoutTerminal() {
  ExitProgram(kBreakRequestStatus);
}

// ESCDELAY in milliseconds, as terminal programs commonly take it, for slow
// links that split a cursor key's bytes further apart than 50 ms.
int EscapeDelayFromEnvironment() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kEscapeDelayMs;
  char* end = nullptr;
  long ms = std::strtol(text, &end, 10);
  return *end == '\0' && ms >= 0 && ms <= 10000 ? static_cast<int>(ms) : kEscapeDelayMs;
}

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

}  // namespace

// ---- Start-up -------------------------------------------------------------

bool OpenConsole() {
  g_tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (g_tty < 0) return false;
  if (tcgetattr(g_tty, &g_saved) != 0) {
    close(g_tty);
    g_tty = -1;
    return false;
  }
  g_screen.fd = g_tty;
  g_screen.convert_to_utf8 = true;
  g_screen.to_charset = ConverterForTerminal();
  g_escape_delay_ms = EscapeDelayFromEnvironment();
  return true;
}

void InstallSignalHandlers() {
  // A printer reader that goes away, or a printer file that reaches the
  // size limit, is a failed write like any other.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);

  InstallHandler(SIGQUIT, OnBreakKey);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) InstallHandler(sig, OnBreakRequest);
  InstallHandler(SIGTSTP, OnStop);
  InstallHandler(SIGCONT, OnContinue);

  // The crash signals run on a stack of their own, as the program's stack
  // may be the very thing that ran out.
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  for (int sig : kFatalSignals) InstallHandler(sig, OnFatalSignal, SA_RESETHAND | SA_ONSTACK);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) InstallHandler(sig, OnFatalSignal, SA_RESETHAND);

  // A parent may have left some of them blocked; the program relies on all.
  sigset_t handled = HandledSignals();
  sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

void SetUpConsole() {
  SignalsBlocked blocked;
  g_active = g_saved;
  g_active.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  g_active.c_oflag &= ~OPOST;
  g_active.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN);
  g_active.c_lflag |= ISIG | NOFLSH;
  g_active.c_cflag |= CS8;
  g_active.c_cc[VINTR] = _POSIX_VDISABLE;
  g_active.c_cc[VSUSP] = _POSIX_VDISABLE;
  g_active.c_cc[VQUIT] = kCtrlBackslash;
  g_active.c_cc[VMIN] = 1;
  g_active.c_cc[VTIME] = 0;
  EnterRawMode();
}

void EnableInterruptKey() {
  SignalsBlocked blocked;
  g_active.c_cc[VINTR] = g_saved.c_cc[VINTR] != _POSIX_VDISABLE ? g_saved.c_cc[VINTR] : kCtrlC;
  EnterRawMode();
}

// ---- Screen and keys ------------------------------------------------------

void ClearScreen() {
  static constexpr char kClear[] = "\x1b[H\x1b[2J";
  WriteAll(g_tty, kClear, sizeof kClear - 1);
}

void ShowLine(std::string_view text) {
  WriteChars(g_screen, text);
  if (EndLine(g_screen)) ActOnBreakIfPending();
}

uint8_t ReadKey() {
  // A lone Esc waits for the rest of a sequence until one deadline, however
  // often a signal interrupts the wait.
  long long escape_deadline = -1;
  for (;;) {
    if (HasKeyCode(g_keys)) {
      uint8_t code = TakeKeyCode(g_keys);
      ActOnBreakIfPending();
      return code;
    }
    ActOnBreakIfPending();

    int timeout = -1;
    if (InKeySequence(g_keys)) {
      if (escape_deadline < 0) escape_deadline = NowMs() + g_escape_delay_ms;
      long long left = escape_deadline - NowMs();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    } else {
      escape_deadline = -1;
    }
    // Ctrl-Break is let in only during the wait itself, so that one that
    // comes after the check above still ends the wait at once.
    sigset_t quit, outside;
    sigemptyset(&quit);
    sigaddset(&quit, SIGQUIT);
    sigprocmask(SIG_BLOCK, &quit, &outside);
    if (g_break_pending) {
      sigprocmask(SIG_SETMASK, &outside, nullptr);
      continue;
    }
    timespec wait{timeout / 1000, (timeout % 1000) * 1000000L};
    pollfd fds[1] = {{g_tty, POLLIN, 0}};
    int ready = ppoll(fds, 1, timeout >= 0 ? &wait : nullptr, &outside);
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      EndWithoutTerminal();
    }
    if (ready == 0) {
      FeedKeyTimeout(g_keys);
      continue;
    }
    if (fds[0].revents & POLLIN) {
      uint8_t b;
      ssize_t n = read(g_tty, &b, 1);
      if (n == 1) {
        FeedKeyByte(g_keys, b);
        escape_deadline = -1;  // each byte of a sequence gives the next one the full delay
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        EndWithoutTerminal();
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      EndWithoutTerminal();
    }
  }
}

// ---- Program end ----------------------------------------------------------

void EndProgram(int status, std::string_view stdout_line) {
  FlushTextOutput(g_screen);
  ActOnBreakIfPending();
  ExitProgram(status, stdout_line.data(), stdout_line.size());
}

}  // namespace runtime
