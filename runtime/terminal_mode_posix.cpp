// The terminal's modes: the settings it was found with, raw mode, and the
// one place where either is put on the terminal. Every way out gives it back
// through RestoreTerminal, and a stop through SuspendRawMode.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "runtime/console.h"
#include "runtime/console_internal.h"

namespace runtime {
namespace {

constexpr uint8_t kCtrlBackslash = 0x1C;
constexpr uint8_t kCtrlC = 0x03;

// Read by the signal handlers, so written only before they are installed
// (g_saved) or with their signals blocked (g_active, g_raw).
termios g_saved;
termios g_active;
// Raw mode is wanted: set while the program runs, also while a stop has
// given the terminal back, and cleared by the closing restore.
volatile sig_atomic_t g_raw = 0;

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

void EnterRawMode() {
  SignalsBlocked blocked;
  g_raw = 1;  // before the change, so that no signal finds raw mode unnoted
  ApplySettings(g_active);
}

}  // namespace

bool InForeground() {
  return tcgetpgrp(g_tty) == getpgrp();
}

// As full-screen programs do: the job stops itself the way a read from the
// terminal would stop it (SIGTTIN, its default action for the moment), and
// looks again once continued. A job that no shell watches over is never
// stopped (the system discards the signal); it then goes on as it is. In the
// foreground, as nearly always, nothing is changed.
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

bool SaveTerminalSettings() {
  return tcgetattr(g_tty, &g_saved) == 0;
}

void RestoreTerminal() {
  if (!g_raw) return;
  g_raw = 0;
  ApplySettings(g_saved);
}

void SuspendRawMode() {
  if (g_raw) ApplySettings(g_saved);
}

void ResumeRawMode() {
  if (g_raw) ApplySettings(g_active);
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
  // The terminal's own suspend key (Ctrl-Z, as a rule) suspends the program,
  // as everywhere else on the system.
  g_active.c_cc[VSUSP] = g_saved.c_cc[VSUSP];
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

}  // namespace runtime
