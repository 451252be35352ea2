#include "tests/zkt_runner.h"

#include <gtest/gtest.h>

#include "tests/pty_harness.h"

namespace zkt_test {

ZktRun RunZkt(const std::vector<std::string>& args, std::string_view input,
              const std::filesystem::path& cwd, std::chrono::milliseconds timeout) {
  pty_harness::Options options;
  options.terminal = false;
  options.args = args;
  options.input = input;
  if (!cwd.empty()) options.cwd = cwd.string();
  pty_harness::PtyRun run;
  pty_harness::Start(run, ZKT_BINARY, options);
  bool ended = pty_harness::WaitForExit(run, timeout);
  if (!ended) ADD_FAILURE() << "zkt did not end in time";
  return {ended ? run.status : -1, run.out, run.err};
}

}  // namespace zkt_test
