// The console on a POSIX system: the controlling terminal, its settings and
// raw mode, the wait for its key bytes, and the signals. The terminal's
// settings are put on it here and nowhere else: every way out gives them
// back through RestoreConsole, and a stop through SuspendRawMode.
//
// Ctrl-Break is the quit key Ctrl-\ (SIGQUIT); SIGINT, SIGTERM and SIGHUP are
// the system's break requests; the suspend key and SIGTSTP stop the program
// with its whole job, and a continue shows the screen again.

#include "runtime/console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/key_decoder.h"
#include "runtime/memory.h"
#include "runtime/port.h"

namespace runtime {
namespace {

constexpr uint8_t kCtrlBackslash = 0x1C;
constexpr uint8_t kCtrlC = 0x03;

// A shell may hand the terminal over only after the continue that woke the
// program, and one that continues it in the background wakes it again only
// when it brings it back: while the screen waits to be shown again, the wait
// looks for the foreground this often.
constexpr int kForegroundCheckMs = 50;

// The stack the program will ever need, in bytes: its deepest call, the
// list run's join with its 128 KiB index, and room to spare.
constexpr size_t kStackAhead = 256 * 1024;

// Handled for the console: the break key, the break requests, stop and
// continue.
constexpr int kConsoleSignals[] = {SIGQUIT, SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};
// Signals that end the process by default. Each gives the terminal back and
// then ends the process by its own default action, so that the shell still
// reports it and a crash still leaves its core dump.
constexpr int kFatalSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,   SIGXCPU,
                                 SIGSYS,  SIGTRAP, SIGIO,   SIGPWR,    SIGSTKFLT, SIGSEGV,
                                 SIGBUS,  SIGILL,  SIGFPE,  SIGABRT};

// The terminal and everything the program and its handlers know of it. The
// handlers read the settings, so `saved` is written only before they are
// installed, and `active` and `raw` only with their signals blocked.
struct Terminal {
  int tty = -1;  // opened at start-up and never closed
  termios saved{};
  termios active{};
  // Raw mode is wanted: set while the program runs, also while a stop has
  // given the terminal back, and cleared by the closing restore.
  volatile sig_atomic_t raw = 0;
  // Notes the handlers leave for the program.
  volatile sig_atomic_t break_pending = 0;  // Ctrl-Break arrived
  volatile sig_atomic_t show_again = 0;     // continued after a stop
  // How long a lone Esc waits for the rest of a sequence, and until when
  // the one now waiting does, however often a signal interrupts the wait.
  int escape_delay_ms = kEscapeDelayMs;
  long long escape_deadline = -1;
  // Where TakeStackAhead returns to while it takes the stack; null otherwise.
  void* volatile stack_request = nullptr;
};
Terminal g_terminal;

// ---- Signals blocked --------------------------------------------------------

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

// Blocks the handled signals while it lives.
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

// ---- The terminal's modes ---------------------------------------------------

bool InForeground() {
  return tcgetpgrp(g_terminal.tty) == getpgrp();
}

// Changes the terminal only from the foreground: a program in the background
// would be stopped by the change, and its terminal was given back when it was
// stopped. SIGTTOU stays blocked meanwhile for a program sent to the
// background between the check and the change.
void ApplySettings(const termios& settings) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  if (InForeground()) tcsetattr(g_terminal.tty, TCSANOW, &settings);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Called with the handled signals blocked, as `active` was just changed.
void EnterRawMode() {
  g_terminal.raw = 1;  // before the change, so that no signal finds raw mode unnoted
  ApplySettings(g_terminal.active);
}

// For a stop: the terminal as found, while raw mode stays wanted. From a
// handler.
void SuspendRawMode() {
  if (g_terminal.raw) ApplySettings(g_terminal.saved);
}

// Raw mode again where it is wanted, after a stop or back in the foreground.
// From a handler, or with the handled signals blocked.
void ResumeRawMode() {
  if (g_terminal.raw) ApplySettings(g_terminal.active);
}

// Started in the background, waits until the job is brought into the
// foreground, as full-screen programs do: the job stops itself the way a
// read from the terminal would stop it (SIGTTIN, its default action for the
// moment), and looks again once continued. A job that no shell watches over
// is never stopped (the system discards the signal); it then goes on as it
// is. In the foreground, as nearly always, nothing is changed.
void WaitForForeground() {
  if (InForeground()) return;
  sigset_t cont, ttin, old_mask;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  sigemptyset(&ttin);
  sigaddset(&ttin, SIGTTIN);
  sigprocmask(SIG_BLOCK, &cont, &old_mask);
  sigprocmask(SIG_UNBLOCK, &ttin, nullptr);
  struct sigaction stop {
  }, old_action;
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTTIN, &stop, &old_action);
  while (!InForeground()) {
    kill(0, SIGTTIN);  // the stop happens here
    // A continue is held back, and so shows whether there was a stop.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGCONT) != 1) break;
    int sig;
    sigwait(&cont, &sig);
  }
  sigaction(SIGTTIN, &old_action, nullptr);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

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

// ESCDELAY in milliseconds, as terminal programs commonly take it, for slow
// links that split a cursor key's bytes further apart than 50 ms.
int EscapeDelayFromEnvironment() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kEscapeDelayMs;
  char* end = nullptr;
  long ms = std::strtol(text, &end, 10);
  return *end == '\0' && ms >= 0 && ms <= 10000 ? static_cast<int>(ms) : kEscapeDelayMs;
}

// ---- The handlers -----------------------------------------------------------

void InstallHandler(int sig, void (*handler)(int), int flags = SA_RESTART) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_mask = HandledSignals();
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// Noted only; a waiting key read is woken by the signal itself (see
// WaitForKeys).
void OnBreakKey(int) {
  g_terminal.break_pending = 1;
}

// A break request of the system ends the program at once: a Ctrl-Break
// still pending shows its "^C" first, also one whose signal waits behind
// this one (the lower number comes first).
void OnBreakRequest(int) {
  sigset_t pending;
  sigpending(&pending);
  EndOnBreakRequest(g_terminal.break_pending || sigismember(&pending, SIGQUIT) == 1);
}

// Installed with SA_RESETHAND: the signal raised again here is delivered with
// its default action as soon as the handler returns. A fault raised by an
// instruction strikes again when it is retried, now with the default action.
// A fault while start-up takes the stack ahead is that stack refused.
void OnFatalSignal(int sig) {
  if (sig == SIGSEGV && g_terminal.stack_request != nullptr) {
    StopOutOfMemory(g_terminal.stack_request);
  }
  RestoreConsole();
  raise(sig);
}

// Suspended by a stop signal: give the terminal back, then stop for real,
// and with the program its whole job (a wrapper or a shell script that
// started it), as the suspend key does: a stop sent to the program alone
// would leave its parent waiting and the shell without its terminal.
void OnStop(int) {
  int saved_errno = errno;
  SuspendRawMode();
  signal(SIGTSTP, SIG_DFL);
  kill(0, SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the stop happens here
  // Continued, or the stop was discarded (a process group that no shell
  // watches over is never stopped by it): either way the program goes on,
  // in raw mode again. A continue, still held back by this handler's mask,
  // means the shell had the terminal: the screen is shown again.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sigset_t pending;
  sigpending(&pending);
  if (sigismember(&pending, SIGCONT) == 1) g_terminal.show_again = 1;
  InstallHandler(SIGTSTP, OnStop);
  ResumeRawMode();
  errno = saved_errno;
}

// Continued after a stop that the program could not prepare for (SIGSTOP),
// or brought back into the foreground.
void OnContinue(int) {
  int saved_errno = errno;
  ResumeRawMode();
  errno = saved_errno;
}

// The stack is taken in one step: the system grows a stack region down to
// the lowest address touched, and charges all of it to the limits then, so
// touching the lowest byte of a frame as large as the reserve is enough, at
// the cost of one page. The rest is touched as the program gets there, which
// no limit can refuse any more.
__attribute__((noinline)) void TouchBelow() {
  [[maybe_unused]] volatile char reserve[kStackAhead];
  reserve[0] = 0;
}

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

}  // namespace

FileHandle OpenConsole() {
  OpenClosedStandardDescriptors();
  g_terminal.tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (g_terminal.tty < 0) return kNoFile;
  WaitForForeground();
  if (tcgetattr(g_terminal.tty, &g_terminal.saved) != 0) {
    close(g_terminal.tty);
    g_terminal.tty = -1;
    return kNoFile;
  }
  g_terminal.escape_delay_ms = EscapeDelayFromEnvironment();
  return g_terminal.tty;
}

void InstallSignalHandlers() {
  // A printer reader that goes away, or a printer file that reaches the
  // size limit, is a failed write like any other.
  signal(SIGPIPE, SIG_IGN);
  FailWritesPastSizeLimit();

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

// Should even the one step be refused (a limit on the address space or on
// the stack, memory committed strictly), the fault comes while
// stack_request is set, also one in TouchBelow's own entry (a build with the
// sanitizers writes into its new frame there).
__attribute__((noinline)) void TakeStackAhead() {
  g_terminal.stack_request = __builtin_return_address(0);
  TouchBelow();
  g_terminal.stack_request = nullptr;
}

void SetUpConsole() {
  SignalsBlocked blocked;
  const termios& saved = g_terminal.saved;
  termios& active = g_terminal.active;
  active = saved;
  active.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  active.c_oflag &= ~OPOST;
  active.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN);
  active.c_lflag |= ISIG | NOFLSH;
  active.c_cflag |= CS8;
  active.c_cc[VINTR] = _POSIX_VDISABLE;
  // The terminal's own suspend key (Ctrl-Z, as a rule) suspends the program,
  // as everywhere else on the system.
  active.c_cc[VSUSP] = saved.c_cc[VSUSP];
  active.c_cc[VQUIT] = kCtrlBackslash;
  active.c_cc[VMIN] = 1;
  active.c_cc[VTIME] = 0;
  EnterRawMode();
}

void EnableInterruptKey() {
  SignalsBlocked blocked;
  const cc_t key = g_terminal.saved.c_cc[VINTR];
  g_terminal.active.c_cc[VINTR] = key != _POSIX_VDISABLE ? key : kCtrlC;
  EnterRawMode();
}

// A blocked handler never runs, and a fault raised by an instruction while
// its signal is blocked is delivered with the default action all the same,
// so the handlers need not be taken away one by one. The signals stay
// blocked until the process is gone.
void BeginEnding() {
  sigset_t all = HandledSignals();
  sigprocmask(SIG_BLOCK, &all, nullptr);
}

void RestoreConsole() {
  if (!g_terminal.raw) return;
  g_terminal.raw = 0;
  ApplySettings(g_terminal.saved);
}

bool BreakPending() {
  return g_terminal.break_pending != 0;
}

// In the background it waits for the foreground, where the continue that
// brings it there wakes the key wait.
bool BackFromStop() {
  if (!g_terminal.show_again || !InForeground()) return false;
  g_terminal.show_again = 0;
  // The continue may have come before the shell handed the terminal over,
  // when raw mode could not be set yet.
  SignalsBlocked blocked;
  ResumeRawMode();
  return true;
}

bool WaitForKeys(KeyDecoder& keys) {
  int timeout = -1;
  long long& deadline = g_terminal.escape_deadline;
  if (InKeySequence(keys)) {
    if (deadline < 0) deadline = NowMs() + g_terminal.escape_delay_ms;
    long long left = deadline - NowMs();
    timeout = left > 0 ? static_cast<int>(left) : 0;
  } else {
    deadline = -1;
  }
  // Ctrl-Break is let in only during the wait itself, so that one that
  // came after the caller's check still ends the wait at once.
  sigset_t quit, outside;
  sigemptyset(&quit);
  sigaddset(&quit, SIGQUIT);
  sigprocmask(SIG_BLOCK, &quit, &outside);
  if (g_terminal.break_pending) {
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    return true;
  }
  // In the background the keys typed are the shell's: the terminal is not
  // read (a read would stop the program, and a continue would find it
  // waiting in that read, the screen still the shell's), only watched for a
  // hang-up, until the program is in the foreground again and shows its
  // screen.
  const bool foreground = InForeground();
  if (!foreground) g_terminal.show_again = 1;
  int wait_ms = timeout;
  if (g_terminal.show_again && (wait_ms < 0 || wait_ms > kForegroundCheckMs)) {
    wait_ms = kForegroundCheckMs;
  }
  timespec wait{wait_ms / 1000, (wait_ms % 1000) * 1000000L};
  pollfd fds[1] = {{g_terminal.tty, static_cast<short>(foreground ? POLLIN : 0), 0}};
  int ready = ppoll(fds, 1, wait_ms >= 0 ? &wait : nullptr, &outside);
  sigprocmask(SIG_SETMASK, &outside, nullptr);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) {
    if (timeout >= 0 && NowMs() >= deadline) FeedKeyTimeout(keys);
    return true;
  }
  if (fds[0].revents & POLLIN) {
    uint8_t b;
    ssize_t n = read(g_terminal.tty, &b, 1);
    if (n == 1) {
      FeedKeyByte(keys, b);
      deadline = -1;  // each byte of a sequence gives the next one the full delay
      return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
  }
  return (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void DropTypedAhead() {
  tcflush(g_terminal.tty, TCIFLUSH);
}

void ClearScreen() {
  static constexpr char kClear[] = "\x1b[H\x1b[2J";
  WriteAll(g_terminal.tty, kClear, sizeof kClear - 1);
}

std::string_view ConsoleKind() {
  return "Linux-Terminals";
}

std::string_view SystemHelp() {
  return "LPT1 is a file, device link or named pipe of that name in the current\n"
         "folder. Ctrl-\\ breaks off the program; 'man titlelist' tells the rest.\n"
         "\n"
         "To print on an ordinary printer, start titlelist-lp instead: it sends the\n"
         "list to a print queue. 'zkt pdf LPT1' makes a PDF of a printout in LPT1.\n"
         "\n"
         "  --printer-fd N  print onto the open descriptor N, a pipe or a file open\n"
         "                  for writing, instead of LPT1 (titlelist-lp hands its\n"
         "                  printer over so)\n";
}

}  // namespace runtime
