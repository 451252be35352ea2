#include "tests/private_spooler.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <thread>
#include <utility>

#include "tests/test_support.h"

namespace private_spooler {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Where Debian's cups-daemon puts the scheduler and its programs.
constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kCupsBin = "/usr/lib/cups";

// Starts `argv` in `cwd` with standard output and error on `output_fd`. The
// child goes when the test process goes, however that ends.
pid_t Spawn(const std::vector<std::string>& argv, const fs::path& cwd, int output_fd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setsid();
  int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  dup2(null, 0);
  dup2(output_fd, 1);
  dup2(output_fd, 2);
  if (chdir(cwd.c_str()) != 0) _exit(126);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Waits, at most until `deadline`, for `pid` to end; its exit status, 128 +
// the signal that ended it, or -1 if it still runs.
int WaitUntil(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(10ms);
  }
}

// Asks `pid` to end, and kills it if it has not after `grace`.
void Stop(pid_t pid, std::chrono::milliseconds grace) {
  kill(pid, SIGTERM);
  if (WaitUntil(pid, Clock::now() + grace) < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

bool TakesConnections(const std::string& socket_path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

void WriteConfiguration(const Spooler& spooler) {
  // One local socket, no network, no printer sharing, every operation open
  // to the one user there is.
  test_support::WriteFile(spooler.dir / "cupsd.conf", "Listen " + spooler.socket +
                                                          "\n"
                                                          "Browsing No\n"
                                                          "WebInterface No\n"
                                                          "LogLevel debug\n"
                                                          "<Policy default>\n"
                                                          "  <Limit All>\n"
                                                          "    Order deny,allow\n"
                                                          "  </Limit>\n"
                                                          "</Policy>\n");
  // Every file and folder of the scheduler in the private folder.
  const std::pair<const char*, const char*> places[] = {
      {"ServerRoot", ""},        {"ServerBin", "bin"},        {"RequestRoot", "spool"},
      {"TempDir", "tmp"},        {"CacheDir", "cache"},       {"StateDir", "state"},
      {"ErrorLog", "error_log"}, {"AccessLog", "access_log"}, {"PageLog", "page_log"},
      {"Printcap", "printcap"},
  };
  // The scheduler makes the other folders itself, but not this one.
  fs::create_directory(spooler.dir / "tmp");
  std::string files;
  for (const auto& [directive, name] : places) {
    files += std::string(directive) + " " + (spooler.dir.path / name).string() + "\n";
  }
  test_support::WriteFile(spooler.dir / "cups-files.conf", files);
}

// The scheduler's programs: the capture backend, and the system's helper
// that the scheduler starts every backend with.
void MakeServerBin(const Spooler& spooler) {
  const fs::path bin = spooler.dir / "bin";
  fs::create_directories(bin / "backend");
  fs::create_directories(bin / "daemon");
  fs::copy_file(CAPTURE_BACKEND, bin / "backend" / "capture");
  // Owner only: a scheduler running as root then runs it as root too, so it
  // may write into this private folder.
  fs::permissions(bin / "backend" / "capture", fs::perms::owner_all);
  fs::create_symlink(fs::path(kCupsBin) / "daemon" / "cups-exec", bin / "daemon" / "cups-exec");
}

std::string Tail(const std::string& text, size_t size) {
  return text.size() <= size ? text : "..." + text.substr(text.size() - size);
}

}  // namespace

Command Run(const std::vector<std::string>& argv, const fs::path& cwd,
            std::chrono::milliseconds timeout) {
  Command result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  pid_t pid = Spawn(argv, cwd, out[1]);
  close(out[1]);
  auto deadline = Clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;  // the command ended, or closed its output
    result.output.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  result.status = WaitUntil(pid, deadline);
  if (result.status < 0) Stop(pid, 0ms);
  return result;
}

void StartInBackground(Background& background, const std::vector<std::string>& argv,
                       const fs::path& cwd, const fs::path& output) {
  int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  background.pid = Spawn(argv, cwd, fd);
  close(fd);
}

int WaitForEnd(Background& background, std::chrono::milliseconds timeout) {
  int status = WaitUntil(background.pid, Clock::now() + timeout);
  if (status >= 0) background.pid = -1;
  return status;
}

Background::~Background() {
  if (pid > 0) Stop(pid, 0ms);
}

std::string Start(Spooler& spooler) {
  if (access(kCupsd, X_OK) != 0 ||
      access((fs::path(kCupsBin) / "daemon" / "cups-exec").c_str(), X_OK) != 0) {
    return std::string(kCupsd) + " is not installed (Debian's package cups-daemon)";
  }
  spooler.socket = (spooler.dir / "cups.sock").string();
  WriteConfiguration(spooler);
  MakeServerBin(spooler);
  setenv("CUPS_SERVER", spooler.socket.c_str(), 1);

  int output = open((spooler.dir / "cupsd.out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  spooler.pid = Spawn({kCupsd, "-f", "-c", (spooler.dir / "cupsd.conf").string(), "-s",
                       (spooler.dir / "cups-files.conf").string()},
                      spooler.dir.path, output);
  close(output);

  auto deadline = Clock::now() + 10s;
  while (!TakesConnections(spooler.socket)) {
    int status = WaitUntil(spooler.pid, Clock::now());
    if (status >= 0) {
      spooler.pid = -1;
      return "cupsd ended with status " + std::to_string(status) + ":\n" + Log(spooler);
    }
    if (Clock::now() >= deadline) return "cupsd took no requests within 10 s:\n" + Log(spooler);
    std::this_thread::sleep_for(20ms);
  }
  return "";
}

Spooler::~Spooler() {
  if (pid > 0) Stop(pid, 10s);
}

std::string Log(const Spooler& spooler) {
  return Tail(test_support::ReadFile(spooler.dir / "cupsd.out") +
                  test_support::ReadFile(spooler.dir / "error_log"),
              6000);
}

Command AddFileQueue(const std::string& queue, const fs::path& printer) {
  return Run({"lpadmin", "-p", queue, "-E", "-v", "capture:" + printer.string()});
}

Command AddPdfQueue(const std::string& queue, const fs::path& printer) {
  return Run(
      {"lpadmin", "-p", queue, "-E", "-v", "capture:" + printer.string(), "-P", PDF_PRINTER_PPD});
}

bool WaitUntilIdle(const std::string& queue, std::chrono::milliseconds timeout) {
  return test_support::Eventually(
      [&] {
        Command waiting = Run({"lpstat", "-W", "not-completed", "-o", queue});
        return waiting.status == 0 && waiting.output.empty();
      },
      timeout);
}

std::vector<std::string> FinishedJobs(const std::string& queue) {
  std::vector<std::string> jobs;
  std::istringstream lines(Run({"lpstat", "-W", "completed", "-o", queue}).output);
  for (std::string line; std::getline(lines, line);) jobs.push_back(line);
  return jobs;
}

}  // namespace private_spooler
