#include "tests/private_spooler.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <utility>

#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace private_spooler {
namespace fs = std::filesystem;

namespace {

// Where Debian's cups-daemon puts the scheduler and its programs.
constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kCupsBin = "/usr/lib/cups";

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

std::string Start(Spooler& spooler) {
  if (access(kCupsd, X_OK) != 0 ||
      access((fs::path(kCupsBin) / "daemon" / "cups-exec").c_str(), X_OK) != 0) {
    return std::string(kCupsd) + " is not installed (Debian's package cups-daemon)";
  }
  spooler.socket = (spooler.dir / "cups.sock").string();
  WriteConfiguration(spooler);
  MakeServerBin(spooler);
  setenv("CUPS_SERVER", spooler.socket.c_str(), 1);

  // Its own output goes into a file: it runs on while nothing reads a pipe.
  int output = open((spooler.dir / "cupsd.out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  pty_harness::Options options;
  options.terminal = false;
  options.cwd = spooler.dir.path.string();
  options.args = {"-f", "-c", (spooler.dir / "cupsd.conf").string(), "-s",
                  (spooler.dir / "cups-files.conf").string()};
  options.stdout_fd = output;
  options.stderr_fd = output;
  pty_harness::Start(spooler.scheduler, kCupsd, options);
  close(output);

  const bool ready = test_support::Eventually(
      [&] { return TakesConnections(spooler.socket) || !pty_harness::Running(spooler.scheduler); },
      10s);
  if (!pty_harness::Running(spooler.scheduler)) {
    return "cupsd ended with status " + std::to_string(spooler.scheduler.status) + ":\n" +
           Log(spooler);
  }
  if (!ready) return "cupsd took no requests within 10 s:\n" + Log(spooler);
  return "";
}

// Asked to end, so that it ends its jobs' programs itself; killed if it has
// not within 10 s.
Spooler::~Spooler() {
  if (scheduler.pid > 0 && pty_harness::Running(scheduler)) {
    kill(scheduler.pid, SIGTERM);
    pty_harness::WaitForExit(scheduler, 10s);
  }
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

std::vector<std::string> PrintedJobs(const Spooler& spooler) {
  std::vector<std::string> jobs;
  std::istringstream lines(test_support::ReadFile(spooler.dir / "page_log"));
  for (std::string line; std::getline(lines, line);) jobs.push_back(line);
  return jobs;
}

}  // namespace private_spooler
