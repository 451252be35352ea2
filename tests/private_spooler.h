// A print spooler of the test's own: a scheduler from Debian's cups package
// with its configuration, spool, logs and socket in a temporary folder, and
// queues whose printer is a file. It listens on that socket only. The
// client commands (lp, lpadmin, lpoptions, lpstat) reach it through
// CUPS_SERVER, which Start sets for this process and its children. The
// scheduler and the commands run through the pty harness (pty_harness.h);
// the scheduler is stopped when the object goes.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace private_spooler {

using namespace std::chrono_literals;

using Command = pty_harness::CommandRun;

// pty_harness::RunCommand, in this folder and within 10 s unless told.
inline Command Run(const std::vector<std::string>& argv, const std::filesystem::path& cwd = ".",
                   std::chrono::milliseconds timeout = 10s) {
  return pty_harness::RunCommand(argv, cwd, timeout);
}

struct Spooler {
  test_support::TempDir dir;
  pty_harness::PtyRun scheduler;
  std::string socket;

  Spooler() = default;
  Spooler(const Spooler&) = delete;
  Spooler& operator=(const Spooler&) = delete;
  ~Spooler();
};

// Starts the scheduler and waits until it takes requests. Returns an empty
// string, or why it could not be started (cupsd missing, or it ended).
std::string Start(Spooler& spooler);

// The scheduler's error log, for messages of failed tests.
std::string Log(const Spooler& spooler);

// Adds an enabled raw queue whose printer copies each job into `printer`.
Command AddFileQueue(const std::string& queue, const std::filesystem::path& printer);

// Adds an enabled queue with a driver, not a raw one, whose printer takes PDF
// and copies each job into `printer`.
Command AddPdfQueue(const std::string& queue, const std::filesystem::path& printer);

// Waits until `queue` has no job left that is not finished; false on time-out.
bool WaitUntilIdle(const std::string& queue, std::chrono::milliseconds timeout = 20s);

// The finished jobs of `queue`, one line each, as lpstat lists them: those
// printed, and those cancelled.
std::vector<std::string> FinishedJobs(const std::string& queue);

// The jobs that reached a printer, one line each, as the scheduler's page
// log has them.
std::vector<std::string> PrintedJobs(const Spooler& spooler);

}  // namespace private_spooler
