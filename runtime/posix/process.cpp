// Other programs and a temporary folder on a POSIX system.

#include "runtime/process.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/port.h"

namespace runtime {

static_assert(sizeof(ProgramId) == sizeof(pid_t));

namespace {

// `folder`/`name`. (Built by appending: GCC 12 warns wrongly about a chain
// of + on strings.)
std::string PathIn(std::string folder, const char* name) {
  folder.append("/");
  folder.append(name);
  return folder;
}

constexpr int kEndRequests[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2};

volatile sig_atomic_t g_end_request = 0;
// The watched program while it runs, else 0.
volatile sig_atomic_t g_watched = 0;

sigset_t EndRequestSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndRequests) sigaddset(&set, sig);
  return set;
}

void OnEndRequest(int sig) {
  const int saved_errno = errno;
  if (g_end_request == 0) g_end_request = sig;
  if (g_watched > 0) kill(static_cast<pid_t>(g_watched), sig);
  errno = saved_errno;
}

// In the new process, which runs nothing of the tool's but this: its
// signals, descriptors and locale as asked, then the program. What went
// wrong goes to `report` as an errno.
[[noreturn]] void BecomeProgram(const ProgramStart& start, int report) {
  // Every signal is still blocked here, so no handler of the tool runs.
  const sigset_t end_requests = EndRequestSet();
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    const bool shield = start.shielded && sigismember(&end_requests, sig) == 1;
    signal(sig, shield ? SIG_IGN : SIG_DFL);
  }
  int error = 0;
  // The report's descriptor, and every descriptor to hand over, first out of
  // the way of the numbers they go to, closed on exec.
  constexpr int kOutOfTheWay = 100;
  report = fcntl(report, F_DUPFD_CLOEXEC, kOutOfTheWay);
  int copies[16];
  const size_t count = start.handovers.size();
  if (report < 0 || count > sizeof copies / sizeof copies[0]) error = report < 0 ? errno : E2BIG;
  for (size_t i = 0; error == 0 && i < count; ++i) {
    const int from = start.handovers[i].from;
    int fd = from == kNullDevice ? open("/dev/null", O_RDWR | O_CLOEXEC) : from;
    copies[i] = fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, kOutOfTheWay);
    if (copies[i] < 0) error = errno;
  }
  for (size_t i = 0; error == 0 && i < count; ++i) {
    if (dup2(copies[i], start.handovers[i].number) < 0) error = errno;
  }
  if (error == 0 && start.c_locale && setenv("LC_ALL", "C", 1) != 0) error = errno;
  if (error == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(start.argv[0], const_cast<char* const*>(start.argv));
    error = errno;
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
  }
  if (report >= 0 && write(report, &error, sizeof error) < 0) {
    // The tool then learns of it from the exit status alone.
  }
  _exit(127);
}

}  // namespace

void CatchEndRequests() {
  signal(SIGPIPE, SIG_IGN);
  FailWritesPastSizeLimit();
  // A parent may have set children to be reaped unseen; their ends matter
  // here.
  signal(SIGCHLD, SIG_DFL);
  struct sigaction sa {};
  sa.sa_handler = OnEndRequest;
  sa.sa_mask = EndRequestSet();
  sa.sa_flags = SA_RESTART;
  for (int sig : kEndRequests) sigaction(sig, &sa, nullptr);
  const sigset_t set = EndRequestSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int EndRequested() {
  return g_end_request;
}

int StartProgram(const ProgramStart& start, ProgramId& id) {
  // The new process writes into this pipe why it could not run the program;
  // the exec closes it, so the tool reads nothing when it could.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  // Until the program is the watched one, or the new process has given up
  // the tool's handlers, no end request is acted on.
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  pid_t pid = -1;
  int error = 0;
  if (!start.shielded && g_end_request != 0) {
    error = EINTR;
  } else {
    pid = fork();
    if (pid == 0) BecomeProgram(start, report[1]);
    if (pid < 0) error = errno;
    if (pid > 0 && !start.shielded) g_watched = pid;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  close(report[1]);
  if (pid > 0) {
    int child_error = 0;
    ssize_t n;
    do {
      n = read(report[0], &child_error, sizeof child_error);
    } while (n < 0 && errno == EINTR);
    if (n == sizeof child_error) {
      error = child_error;
      int ignored;
      WaitForProgram(pid, ignored);
    }
  }
  close(report[0]);
  if (error == 0) id = pid;
  return error;
}

int WaitForProgram(ProgramId id, int& status) {
  // Seen ended but not yet reaped, so that its number cannot be another
  // process's yet when an end request is passed on meanwhile.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(id), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return errno;
  }
  if (g_watched == id) g_watched = 0;
  int wait_status = 0;
  while (waitpid(id, &wait_status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return 0;
}

bool FoundOnPath(const char* name) {
  auto runnable = [](const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
  };
  if (std::strchr(name, '/') != nullptr) return runnable(name);
  // As execvp searches when PATH is not set; an empty folder is the
  // current one.
  const char* folders = getenv("PATH");
  if (folders == nullptr) folders = "/bin:/usr/bin";
  for (const char* start = folders;; ++start) {
    const char* end = std::strchr(start, ':');
    const int length = static_cast<int>(end != nullptr ? end - start : std::strlen(start));
    char path[kFileNameSize];
    const int size = length == 0 ? std::snprintf(path, sizeof path, "%s", name)
                                 : std::snprintf(path, sizeof path, "%.*s/%s", length, start, name);
    if (size > 0 && static_cast<size_t>(size) < sizeof path && runnable(path)) return true;
    if (end == nullptr) return false;
    start = end;
  }
}

int MakePipe(int (&fds)[2]) {
  return pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
}

int CopyToEnd(int from, int to, uint64_t& copied) {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
      ssize_t w = write(to, buffer + done, static_cast<size_t>(n) - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      done += static_cast<size_t>(w);
      copied += static_cast<uint64_t>(w);
    }
  }
}

const char* TemporaryPlace() {
  // A relative one would put the folder where the tool was started.
  const char* place = getenv("TMPDIR");
  return place != nullptr && place[0] == '/' ? place : "/tmp";
}

int MakeTemporaryFolder(const char* prefix, std::string& path) {
  std::string name = PathIn(TemporaryPlace(), prefix);
  name.append("XXXXXX");
  if (mkdtemp(name.data()) == nullptr) return errno;
  path = name;
  return 0;
}

int CreateFileIn(const std::string& folder, const char* name, int& fd) {
  const std::string path = PathIn(folder, name);
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  return fd < 0 ? errno : 0;
}

int OpenFileIn(const std::string& folder, const char* name, int& fd) {
  const std::string path = PathIn(folder, name);
  fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

int RemoveTemporaryFolder(const std::string& folder) {
  int error = 0;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      if (unlinkat(dirfd(dir), entry->d_name, 0) != 0 && error == 0) error = errno;
    }
    closedir(dir);
  }
  if (rmdir(folder.c_str()) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace runtime
