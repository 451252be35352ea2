#include "tests/zkt_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zkt_test {
namespace {

// A descriptor closed when it goes.
struct Opened {
  int fd = -1;
  Opened(const std::string& path, int flags) {
    if (path.empty()) return;
    fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) ADD_FAILURE() << "cannot open " << path;
  }
  ~Opened() {
    if (fd >= 0) close(fd);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
};

}  // namespace

ZktRun RunZkt(const std::vector<std::string>& args, std::string_view input,
              const std::filesystem::path& cwd, std::chrono::milliseconds timeout) {
  return RunZkt(args, input, cwd, Conditions{}, timeout);
}

ZktRun RunZkt(const std::vector<std::string>& args, std::string_view input,
              const std::filesystem::path& cwd, const Conditions& conditions,
              std::chrono::milliseconds timeout) {
  Opened in(conditions.stdin_path, O_RDONLY);
  Opened out(conditions.stdout_path, O_WRONLY | O_CREAT | O_TRUNC);
  pty_harness::Options options;
  options.terminal = false;
  options.args = args;
  options.input = input;
  options.stdin_fd = in.fd;
  options.stdout_fd = out.fd;
  options.limits = conditions.limits;
  options.env = conditions.env;
  options.inject_faults = conditions.inject_faults;
  if (!cwd.empty()) options.cwd = cwd.string();
  pty_harness::PtyRun run;
  pty_harness::Start(run, ZKT_BINARY, options);
  bool ended = pty_harness::WaitForExit(run, timeout);
  if (!ended) ADD_FAILURE() << "zkt did not end in time";
  return {ended ? run.status : -1, run.out, run.err};
}

}  // namespace zkt_test
