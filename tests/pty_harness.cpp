#include "tests/pty_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace pty_harness {
namespace {

using Clock = std::chrono::steady_clock;

void CollectStatus(PtyRun& run, int wait_status) {
  run.exited = true;
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

bool CheckExited(PtyRun& run) {
  if (run.exited) return true;
  int wait_status;
  if (waitpid(run.pid, &wait_status, WNOHANG) == run.pid) CollectStatus(run, wait_status);
  return run.exited;
}

// Reads what is shown for at most `budget`; returns early once bytes came.
void ReadShown(PtyRun& run, std::chrono::milliseconds budget) {
  if (run.master < 0) return;
  pollfd pfd{run.master, POLLIN, 0};
  if (poll(&pfd, 1, static_cast<int>(budget.count())) <= 0) return;
  char buf[4096];
  ssize_t n = read(run.master, buf, sizeof buf);
  if (n > 0) run.screen.append(buf, static_cast<size_t>(n));
}

void DrainShown(PtyRun& run) {
  for (;;) {
    size_t before = run.screen.size();
    ReadShown(run, std::chrono::milliseconds(20));
    if (run.screen.size() == before) break;
  }
  // The program has ended, so its standard error holds all it will get.
  char buf[4096];
  ssize_t n;
  while (run.err_fd >= 0 && (n = read(run.err_fd, buf, sizeof buf)) > 0) {
    run.err.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

PtyRun::~PtyRun() {
  if (pid > 0 && !exited) {
    kill(pid, SIGKILL);
    int wait_status;
    waitpid(pid, &wait_status, 0);
  }
  if (master >= 0) close(master);
  if (slave >= 0) close(slave);
  if (err_fd >= 0) close(err_fd);
}

std::string TitlelistPath() {
  return TITLELIST_BINARY;
}

bool Sanitized() {
#ifdef TITLELIST_SANITIZED
  return true;
#else
  return false;
#endif
}

void Start(PtyRun& run, const std::string& binary, const Options& options) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&run.master, &run.slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  tcgetattr(run.slave, &run.initial);

  std::vector<std::string> argv_strings = {binary};
  argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = options.env;
  if (options.inject_faults) {
    env.push_back("LD_PRELOAD=" TITLELIST_FAULT_LIBRARY);
    // Preloaded ahead of the sanitizers' runtime, which otherwise refuses to start.
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }

  // Standard error apart from the screen, so that the screen holds only what
  // the program shows there.
  int err[2] = {-1, -1};
  if (options.stderr_fd < 0 && !options.stderr_on_terminal &&
      pipe2(err, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("pipe failed");
  }
  run.err_fd = err[0];
  int stderr_fd = options.stderr_fd >= 0       ? options.stderr_fd
                  : options.stderr_on_terminal ? run.slave
                                               : err[1];

  run.pid = fork();
  if (run.pid < 0) throw std::runtime_error("fork failed");
  if (run.pid == 0) {
    setsid();
    ioctl(run.slave, TIOCSCTTY, 0);
    dup2(run.slave, 0);
    dup2(options.stdout_fd >= 0 ? options.stdout_fd : run.slave, 1);
    dup2(stderr_fd, 2);
    // The far end stays non-blocking only on our side.
    if (stderr_fd == err[1]) fcntl(2, F_SETFL, 0);
    close(run.master);
    close(run.slave);
    if (options.close_standard) {
      for (int fd = 0; fd <= 2; ++fd) close(fd);
    }
    if (chdir(options.cwd.c_str()) != 0) _exit(126);
    for (std::string& entry : env) putenv(entry.data());
    for (const Limit& limit : options.limits) {
      rlimit value{limit.value, limit.value};
      if (setrlimit(limit.resource, &value) != 0) _exit(125);
    }
    // Start with default signal dispositions whatever the test runner set.
    signal(SIGPIPE, SIG_DFL);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int sig : options.blocked) sigaddset(&blocked, sig);
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (err[1] >= 0) close(err[1]);
}

void Type(PtyRun& run, std::string_view keys) {
  while (!keys.empty()) {
    ssize_t n = write(run.master, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    keys.remove_prefix(static_cast<size_t>(n));
  }
}

bool WaitForScreen(PtyRun& run, std::string_view text, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (run.screen.find(text) == std::string::npos) {
    if (CheckExited(run)) {
      DrainShown(run);
      return run.screen.find(text) != std::string::npos;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    ReadShown(run, std::min(left, std::chrono::milliseconds(50)));
  }
  return true;
}

bool WaitForExit(PtyRun& run, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!CheckExited(run)) {
    if (Clock::now() >= deadline) {
      kill(run.pid, SIGKILL);
      int wait_status;
      waitpid(run.pid, &wait_status, 0);
      CollectStatus(run, wait_status);
      return false;
    }
    ReadShown(run, std::chrono::milliseconds(20));
  }
  DrainShown(run);
  return true;
}

bool Running(PtyRun& run) {
  return !CheckExited(run);
}

void Settle(PtyRun& run, std::chrono::milliseconds period) {
  auto deadline = Clock::now() + period;
  while (Clock::now() < deadline) ReadShown(run, std::chrono::milliseconds(20));
}

void HangUp(PtyRun& run) {
  close(run.master);
  run.master = -1;
}

termios Settings(const PtyRun& run) {
  termios t{};
  tcgetattr(run.slave, &t);
  return t;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string StartScreenBytes() {
  return "\x1b[H\x1b[2J"
         "TALVORIX Ausdruck der NRV-Titelliste\r\n"
         "(C) TALVORIX - Fassung für Linux-Terminals\r\n"
         "Bitte schalten Sie Ihren Drucker ein und drücken Sie anschließend\r\n"
         "«Esc» für Abbruch oder «Enter» um die Liste zu drucken.\r\n";
}

}  // namespace pty_harness
