// For the zkt tests: runs the real zkt binary as a user does, with
// arguments, a standard input and a folder to start in, and collects its
// standard output, standard error and exit status. Every run is bounded in
// time: one that has not ended after the time-out is killed and fails the
// test. A run has the locale C.UTF-8 unless its conditions name another.
//
// The same tests run the Windows build's zkt.exe under wine (zkt_wine_test,
// built with this runner's wine variant): the cases that need no means of
// POSIX's own. There LPT1 is the wine prefix's device, which leads to
// /dev/null between the cases that map it elsewhere (tests/wine), and the
// cases skip without the Windows build or wine (or fail where
// TITLELIST_WINDOWS_REQUIRED=1).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/pty_harness.h"

namespace zkt_test {

struct ZktRun {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// What a run starts with besides its arguments, input and folder.
struct Conditions {
  std::string stdin_path;   // standard input from this file ("/dev/zero"), not the input given
  std::string stdout_path;  // standard output into this file ("/dev/full"), not collected
  std::vector<pty_harness::Limit> limits;  // resource limits, set before zkt starts
  std::vector<std::string> env;            // NAME=value
  bool inject_faults = false;              // preload the fault library (tests/fault_inject.h)
};

// The conditions of a run in the locale de_DE.ISO-8859-1, built once per
// test program; no environment when it cannot be built.
const Conditions& Latin1Conditions();

// Whether the zkt under test is the Windows build's, run under wine.
bool UnderWine();

// Under wine: makes the prefix's LPT1 lead to `target` (a Linux path), or
// to nothing when it is empty. A case that does gives it back to /dev/null
// when it ends, and holds the lock wine_lpt1 (tests/wine/CMakeLists.txt).
void MapWinePrinter(const std::filesystem::path& target);

ZktRun RunZkt(const std::vector<std::string>& args, std::string_view input = {},
              const std::filesystem::path& cwd = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(30));

ZktRun RunZkt(const std::vector<std::string>& args, std::string_view input,
              const std::filesystem::path& cwd, const Conditions& conditions,
              std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace zkt_test
