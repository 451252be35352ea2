// The console's signals: Ctrl-Break, the break requests of the system, stop
// and continue, and every signal that would otherwise end the program with
// the terminal still raw. The handlers note what the program acts on later,
// or give the terminal back and end the program at once. Also the stack
// taken ahead at start-up, whose fault a handler turns into the memory
// failure.

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "runtime/console.h"
#include "runtime/console_internal.h"
#include "runtime/memory.h"

namespace runtime {

volatile sig_atomic_t g_break_pending = 0;
volatile sig_atomic_t g_show_again = 0;

namespace {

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

void InstallHandler(int sig, void (*handler)(int), int flags = SA_RESTART) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_mask = HandledSignals();
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// Noted only; a waiting key read is woken by the signal itself (see ReadKey).
void OnBreakKey(int) {
  g_break_pending = 1;
}

// A break request of the system ends the program at once, through the same
// end as any other: a Ctrl-Break still pending shows its "^C" first, also
// one whose signal waits behind this one (the lower number comes first).
void OnBreakRequest(int) {
  sigset_t pending;
  sigpending(&pending);
  if (g_break_pending || sigismember(&pending, SIGQUIT) == 1) ShowBreak();
  RestoreTerminal();
  TellFailureAtEnd();
  _exit(kBreakRequestStatus);
}

// Where TakeStackAhead returns to while it takes the stack; null otherwise.
void* volatile g_stack_request = nullptr;

// Installed with SA_RESETHAND: the signal raised again here is delivered with
// its default action as soon as the handler returns. A fault raised by an
// instruction strikes again when it is retried, now with the default action.
// A fault while start-up takes the stack ahead is that stack refused.
void OnFatalSignal(int sig) {
  if (sig == SIGSEGV && g_stack_request != nullptr) StopOutOfMemory(g_stack_request);
  RestoreTerminal();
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
  if (sigismember(&pending, SIGCONT) == 1) g_show_again = 1;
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

}  // namespace

SignalsBlocked::SignalsBlocked() {
  sigset_t block = HandledSignals();
  sigprocmask(SIG_BLOCK, &block, &old);
}

SignalsBlocked::~SignalsBlocked() {
  sigprocmask(SIG_SETMASK, &old, nullptr);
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

// A blocked handler never runs, and a fault raised by an instruction while
// its signal is blocked is delivered with the default action all the same,
// so the handlers need not be taken away one by one.
void BlockSignalsForGood() {
  sigset_t all = HandledSignals();
  sigprocmask(SIG_BLOCK, &all, nullptr);
}

// The stack is taken in one step: the system grows a stack region down to
// the lowest address touched, and charges all of it to the limits then, so
// touching the lowest byte of a frame as large as the reserve is enough, at
// the cost of one page. The rest is touched as the program gets there, which
// no limit can refuse any more.
namespace {
__attribute__((noinline)) void TouchBelow() {
  [[maybe_unused]] volatile char reserve[kStackAhead];
  reserve[0] = 0;
}
}  // namespace

// Should even that step be refused (a limit on the address space or on the
// stack, memory committed strictly), the fault comes while g_stack_request
// is set, also one in TouchBelow's own entry (a build with the sanitizers
// writes into its new frame there).
__attribute__((noinline)) void TakeStackAhead() {
  g_stack_request = __builtin_return_address(0);
  TouchBelow();
  g_stack_request = nullptr;
}

}  // namespace runtime
