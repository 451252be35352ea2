/*
 * Runs a child process on a pseudo-terminal or on pipes and gathers what it shows, writes and
 * returns. Start sets up the descriptors, forks and stores everything in a PtyRun, so it must come
 * before the other calls on that run. From then on WaitForScreen and WaitForExit drive one poll
 * loop, Pump, which moves bytes both ways and learns of the end through the pidfd. No thread reads
 * in the background, so a child can stall on a full pipe or terminal between those calls. A
 * descriptor of -1 means closed or absent, which lets the same code serve both modes.
 */
#include "tests/pty_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace pty_harness {
namespace {

using Clock = std::chrono::steady_clock;

// A pipe whose ends are closed on exec; our end, `ours`, does not block.
void MakePipe(int fds[2], int ours) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // The child's end stays blocking, as an ordinary pipe would be. Ours must not block, or draining
  // a pipe that some descendant still holds open would hang.
  fcntl(fds[ours], F_SETFL, O_NONBLOCK);
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void CollectStatus(PtyRun& run, int wait_status) {
  run.exited = true;
  // An exit with 3 gives 3; a death by SIGKILL (9) gives 128 + 9 = 137.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  CloseFd(run.pidfd);
}

// Collects the status once the pidfd says the program ended.
void Reap(PtyRun& run) {
  int wait_status;
  // This blocks until the child is gone, so call it only when the pidfd is readable or after
  // SIGKILL.
  if (wait4(run.pid, &wait_status, 0, &run.usage) == run.pid) CollectStatus(run, wait_status);
}

// Appends what `fd` has to `to`; true if anything came. A pipe is closed at
// its end.
bool ReadInto(int& fd, std::string& to) {
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) to.append(buf, static_cast<size_t>(n));
  // An ended pipe left open would make every later poll return at once.
  if (n == 0) CloseFd(fd);
  return n > 0;
}

void FeedInput(PtyRun& run) {
  ssize_t n = write(run.in_fd, run.input.data(), run.input.size());
  if (n > 0) run.input.erase(0, static_cast<size_t>(n));
  // A full pipe (EAGAIN) keeps the unsent rest for the next round. Closing after the last byte is
  // what gives the program its end of file.
  if ((n < 0 && errno != EAGAIN && errno != EINTR) || run.input.empty()) CloseFd(run.in_fd);
}

// Waits at most `budget` for the program to show or write something, to take
// more of its input, or to end, and handles what came.
void Pump(PtyRun& run, std::chrono::milliseconds budget) {
  // poll skips negative descriptors and leaves their revents at 0, so closed or unused entries
  // need no special case.
  pollfd fds[] = {{run.pidfd, POLLIN, 0},
                  {run.master, POLLIN, 0},
                  {run.out_fd, POLLIN, 0},
                  {run.err_fd, POLLIN, 0},
                  {run.in_fd, POLLOUT, 0}};
  if (poll(fds, 5, static_cast<int>(budget.count())) <= 0) return;
  if (fds[1].revents != 0) ReadInto(run.master, run.screen);
  if (fds[2].revents != 0) ReadInto(run.out_fd, run.out);
  if (fds[3].revents != 0) ReadInto(run.err_fd, run.err);
  if (fds[4].revents != 0) FeedInput(run);
  // Reaped last, after this round's output has been read; DrainShown fetches what is still left.
  if (fds[0].revents != 0) Reap(run);
}

// Reads what is shown for at most `budget`; returns early once bytes came.
void ReadShown(PtyRun& run, std::chrono::milliseconds budget) {
  pollfd pfd{run.master, POLLIN, 0};
  if (run.master >= 0 && poll(&pfd, 1, static_cast<int>(budget.count())) > 0) {
    ReadInto(run.master, run.screen);
  }
}

void DrainShown(PtyRun& run) {
  // Our open slave keeps the master from ever reporting an end, so 20 ms without new bytes counts
  // as the end of the screen output.
  for (;;) {
    size_t before = run.screen.size();
    ReadShown(run, std::chrono::milliseconds(20));
    if (run.screen.size() == before) break;
  }
  // The program has ended, so its pipes hold all it will write.
  while (run.out_fd >= 0 && ReadInto(run.out_fd, run.out)) {
  }
  while (run.err_fd >= 0 && ReadInto(run.err_fd, run.err)) {
  }
}

}  // namespace

PtyRun::~PtyRun() {
  // The pid check matters: kill with -1 would signal every process we may signal.
  if (pid > 0 && !exited) {
    kill(pid, SIGKILL);
    int wait_status;
    waitpid(pid, &wait_status, 0);
  }
  for (int* fd : {&pidfd, &master, &slave, &err_fd, &out_fd, &in_fd}) CloseFd(*fd);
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
  if (options.terminal && openpty(&run.master, &run.slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Taken before the fork, so the program cannot have changed the settings yet.
  if (options.terminal) tcgetattr(run.slave, &run.initial);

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
  int err[2] = {-1, -1}, in[2] = {-1, -1}, out[2] = {-1, -1};
  if (options.stderr_fd < 0 && !options.stderr_on_terminal) MakePipe(err, 0);
  if (!options.terminal && options.stdin_fd < 0) MakePipe(in, 1);
  if (!options.terminal && options.stdout_fd < 0) MakePipe(out, 0);
  // With a terminal, stdin_fd is ignored. For example, a terminal start with stdout_fd 7 puts 0 on
  // the slave, 1 on descriptor 7 and 2 on the error pipe.
  int stdin_fd = options.terminal ? run.slave : options.stdin_fd >= 0 ? options.stdin_fd : in[0];
  int stdout_fd = options.stdout_fd >= 0 ? options.stdout_fd
                  : options.terminal     ? run.slave
                                         : out[1];
  int stderr_fd = options.stderr_fd >= 0       ? options.stderr_fd
                  : options.stderr_on_terminal ? run.slave
                                               : err[1];

  const pid_t test_process = getpid();
  run.pid = fork();
  if (run.pid < 0) throw std::runtime_error("fork failed");
  if (run.pid == 0) {
    // Killed when the test process goes, even if it goes before this.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl; a changed parent pid shows that
    // it died before.
    if (getppid() != test_process) _exit(127);
    // Only a session leader can take a controlling terminal, so this precedes TIOCSCTTY.
    setsid();
    if (options.terminal) ioctl(run.slave, TIOCSCTTY, 0);
    dup2(stdin_fd, 0);
    dup2(stdout_fd, 1);
    dup2(stderr_fd, 2);
    // A master left open in the child would keep HangUp from hanging up the terminal.
    close(run.master);
    close(run.slave);
    if (options.close_standard) {
      for (int fd = 0; fd <= 2; ++fd) close(fd);
    }
    for (auto [number, ours] : options.handed) {
      // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
      // cleared directly.
      if (number == ours) {
        fcntl(ours, F_SETFD, 0);
      } else {
        dup2(ours, number);
      }
    }
    if (chdir(options.cwd.c_str()) != 0) _exit(126);
    // putenv keeps the pointer, not a copy; `env` lives until exec. A later entry replaces an
    // earlier one of the same name.
    for (std::string& entry : env) putenv(entry.data());
    // Limits come before the change of user, because raising a hard limit needs privilege.
    for (const Limit& limit : options.limits) {
      rlimit value{limit.value, limit.value};
      if (setrlimit(limit.resource, &value) != 0) _exit(125);
    }
    // Groups first, then gid, then uid: after setuid the right to change the others is gone.
    if (options.user && (setgroups(0, nullptr) != 0 || setgid(options.user->gid) != 0 ||
                         setuid(options.user->uid) != 0)) {
      _exit(124);
    }
    // Start with default signal dispositions whatever the test runner set.
    signal(SIGPIPE, SIG_DFL);
    // The signal mask survives exec, so it is replaced outright: exactly the signals in `blocked`
    // stay blocked.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int sig : options.blocked) sigaddset(&blocked, sig);
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // While we held a write end ourselves, reading that pipe would never reach its end.
  for (int fd : {err[1], in[0], out[1]}) {
    if (fd >= 0) close(fd);
  }
  run.err_fd = err[0];
  run.out_fd = out[0];
  run.in_fd = in[1];
  run.input = options.input;
  if (run.input.empty()) CloseFd(run.in_fd);
  // A program that ends without reading all its input must not end the test.
  if (run.in_fd >= 0) signal(SIGPIPE, SIG_IGN);
  // Even a child that has already ended keeps its pid until it is reaped, so this cannot hit
  // another process.
  run.pidfd = static_cast<int>(syscall(SYS_pidfd_open, run.pid, 0));
  if (run.pidfd < 0) throw std::runtime_error("pidfd_open failed");
}

// The bytes pass through the terminal's line handling, so "\x03" raises SIGINT while the terminal
// has signal keys enabled.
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
    if (run.exited) {
      // The end can be noticed before the last bytes are read, so the text is searched for once
      // more after draining.
      DrainShown(run);
      return run.screen.find(text) != std::string::npos;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    Pump(run, left);
  }
  return true;
}

bool WaitForExit(PtyRun& run, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!run.exited) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      kill(run.pid, SIGKILL);
      // Sets `exited` and usually status 137, but the remaining output is not drained.
      Reap(run);
      return false;
    }
    Pump(run, left);
  }
  DrainShown(run);
  return true;
}

CommandRun RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                      std::chrono::milliseconds timeout) {
  Options options;
  options.terminal = false;
  options.cwd = cwd.string();
  // `argv` must hold at least the program's name.
  options.args.assign(argv.begin() + 1, argv.end());
  PtyRun run;
  Start(run, argv[0], options);
  const bool ended = WaitForExit(run, timeout);
  return {ended ? run.status : -1, run.out + run.err};
}

bool Running(PtyRun& run) {
  pollfd pfd{run.pidfd, POLLIN, 0};
  // Reaps as a side effect, so `status` is valid as soon as this returns false.
  if (!run.exited && poll(&pfd, 1, 0) > 0) Reap(run);
  return !run.exited;
}

void Settle(PtyRun& run, std::chrono::milliseconds period) {
  auto deadline = Clock::now() + period;
  while (Clock::now() < deadline) ReadShown(run, std::chrono::milliseconds(20));
}

void HangUp(PtyRun& run) {
  close(run.master);
  // Keeps later polls and the destructor off a number that may since have been reused.
  run.master = -1;
}

termios Settings(const PtyRun& run) {
  termios t{};
  tcgetattr(run.slave, &t);
  return t;
}

bool SameSettings(const termios& a, const termios& b) {
  // Compared field by field, since the structure can hold padding bytes without meaning.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string StartScreenBytes() {
  // Moves the cursor home and clears the screen. Lines end in \r\n because the cooked terminal
  // puts a \r before each \n.
  return "\x1b[H\x1b[2J"
         "TALVORIX Ausdruck der NRV-Titelliste\r\n"
         "(C) TALVORIX - Fassung für Linux-Terminals\r\n"
         "Bitte schalten Sie Ihren Drucker ein und drücken Sie anschließend\r\n"
         "«Esc» für Abbruch oder «Enter» um die Liste zu drucken.\r\n";
}

std::vector<std::string> Latin1Locale(const std::filesystem::path& dir) {
  Options options;
  options.terminal = false;
  options.args = {"-i", "de_DE", "-f", "ISO-8859-1", (dir / "de_DE.ISO-8859-1").string()};
  PtyRun run;
  Start(run, "localedef", options);
  if (!WaitForExit(run, 60s) || run.status != 0) return {};
  return {"LOCPATH=" + dir.string(), "LC_ALL=de_DE.ISO-8859-1"};
}

}  // namespace pty_harness
