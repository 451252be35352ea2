#include "runtime/console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/key_decoder.h"
#include "runtime/text_output.h"

namespace runtime {
namespace {

constexpr uint8_t kCtrlBackslash = 0x1C;
constexpr uint8_t kCtrlC = 0x03;
constexpr int kBreakRequestStatus = 255;

int g_tty = -1;
TextOutput g_screen;
KeyDecoder g_keys;

// Read by the signal handlers, so written only before they are installed
// (g_saved) or with the handlers' own signals blocked (g_active).
termios g_saved;
termios g_active;
volatile sig_atomic_t g_raw = 0;

volatile sig_atomic_t g_break_pending = 0;
// Written to by the Ctrl-Break handler so that a waiting key read wakes up.
int g_wake[2] = {-1, -1};

void RestoreTerminal() {
  if (g_raw) tcsetattr(g_tty, TCSANOW, &g_saved);
}

void EnterRawMode() {
  tcsetattr(g_tty, TCSANOW, &g_active);
  g_raw = 1;
}

void OnBreakKey(int) {
  int saved_errno = errno;
  g_break_pending = 1;
  [[maybe_unused]] ssize_t n = write(g_wake[1], "b", 1);
  errno = saved_errno;
}

void OnBreakRequest(int) {
  RestoreTerminal();
  _exit(kBreakRequestStatus);
}

void InstallHandler(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // The handlers share the terminal state; none may interrupt another.
  for (int s : {SIGQUIT, SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT}) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

// Suspended by a stop signal: give the terminal back, then stop for real.
void OnStop(int) {
  int saved_errno = errno;
  RestoreTerminal();
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // delivered, and stops us, once this handler returns
  errno = saved_errno;
}

void OnContinue(int) {
  int saved_errno = errno;
  InstallHandler(SIGTSTP, OnStop);
  // Only in the foreground: a background process changing the terminal would be stopped.
  if (g_raw && tcgetpgrp(g_tty) == getpgrp()) tcsetattr(g_tty, TCSANOW, &g_active);
  errno = saved_errno;
}

// Keeps SIGCONT, whose handler puts g_active into effect, away while g_active
// is being changed.
struct ContinueBlocked {
  sigset_t old;
  ContinueBlocked() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGCONT);
    sigprocmask(SIG_BLOCK, &block, &old);
  }
  ~ContinueBlocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

[[noreturn]] void ExitProgram(int status) {
  RestoreTerminal();
  std::exit(status);
}

// The terminal went away while we waited for a key: end as a break request does.
[[noreturn]] void EndWithoutTerminal() {
  ExitProgram(kBreakRequestStatus);
}

void ActOnBreakIfPending() {
  if (!g_break_pending) return;
  tcflush(g_tty, TCIFLUSH);
  ResetKeyDecoder(g_keys);
  WriteAll(g_tty, "^C\r\n", 4);  // shown whatever the error status
  ExitProgram(kBreakRequestStatus);
}

void DrainWakePipe() {
  char buf[16];
  while (read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace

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
  return true;
}

void SetUpConsole() {
  pipe2(g_wake, O_CLOEXEC | O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);  // a printer reader that goes away is a failed write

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

  InstallHandler(SIGQUIT, OnBreakKey);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) InstallHandler(sig, OnBreakRequest);
  InstallHandler(SIGTSTP, OnStop);
  InstallHandler(SIGCONT, OnContinue);

  ContinueBlocked blocked;
  EnterRawMode();
}

void EnableInterruptKey() {
  ContinueBlocked blocked;
  g_active.c_cc[VINTR] = g_saved.c_cc[VINTR] != _POSIX_VDISABLE ? g_saved.c_cc[VINTR] : kCtrlC;
  EnterRawMode();
}

void ClearScreen() {
  static constexpr char kClear[] = "\x1b[H\x1b[2J";
  WriteAll(g_tty, kClear, sizeof kClear - 1);
}

void ShowLine(std::string_view text) {
  WriteChars(g_screen, text);
  if (EndLine(g_screen)) ActOnBreakIfPending();
}

uint8_t ReadKey() {
  for (;;) {
    if (HasKeyCode(g_keys)) {
      uint8_t code = TakeKeyCode(g_keys);
      ActOnBreakIfPending();
      return code;
    }
    ActOnBreakIfPending();

    pollfd fds[2] = {{g_tty, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    int ready = poll(fds, 2, InKeySequence(g_keys) ? kEscapeDelayMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      EndWithoutTerminal();
    }
    if (ready == 0) {
      FeedKeyTimeout(g_keys);
      continue;
    }
    if (fds[1].revents & POLLIN) DrainWakePipe();
    if (fds[0].revents & POLLIN) {
      uint8_t b;
      ssize_t n = read(g_tty, &b, 1);
      if (n == 1) {
        FeedKeyByte(g_keys, b);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        EndWithoutTerminal();
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      EndWithoutTerminal();
    }
  }
}

void EndProgram(int status, std::string_view stdout_line) {
  FlushTextOutput(g_screen);
  ActOnBreakIfPending();
  RestoreTerminal();
  if (!stdout_line.empty()) {
    std::fwrite(stdout_line.data(), 1, stdout_line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  std::exit(status);
}

}  // namespace runtime
