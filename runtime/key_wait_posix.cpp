// The wait for a key: the terminal's bytes read as they come, decoded into
// key codes (key_decoder.h), with the Esc delay and Ctrl-Break ending the
// wait.

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "runtime/console.h"
#include "runtime/console_internal.h"
#include "runtime/key_decoder.h"

namespace runtime {

int g_escape_delay_ms = kEscapeDelayMs;

namespace {

KeyDecoder g_keys;

// A shell may hand the terminal over only after the continue that woke the
// program, and one that continues it in the background wakes it again only
// when it brings it back: while the screen waits to be shown again, the wait
// looks for the foreground this often.
constexpr int kForegroundCheckMs = 50;

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

}  // namespace

uint8_t ReadKey() {
  // A lone Esc waits for the rest of a sequence until one deadline, however
  // often a signal interrupts the wait.
  long long escape_deadline = -1;
  for (;;) {
    ShowScreenAgainIfContinued();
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
    // In the background the keys typed are the shell's: the terminal is
    // not read (a read would stop the program, and a continue would find it
    // waiting in that read, the screen still the shell's), only watched for
    // a hang-up, until the program is in the foreground again and shows its
    // screen.
    const bool foreground = InForeground();
    if (!foreground) g_show_again = 1;
    int wait_ms = timeout;
    if (g_show_again && (wait_ms < 0 || wait_ms > kForegroundCheckMs)) {
      wait_ms = kForegroundCheckMs;
    }
    timespec wait{wait_ms / 1000, (wait_ms % 1000) * 1000000L};
    pollfd fds[1] = {{g_tty, static_cast<short>(foreground ? POLLIN : 0), 0}};
    int ready = ppoll(fds, 1, wait_ms >= 0 ? &wait : nullptr, &outside);
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      EndWithoutTerminal();
    }
    if (ready == 0) {
      if (timeout >= 0 && NowMs() >= escape_deadline) FeedKeyTimeout(g_keys);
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

}  // namespace runtime
