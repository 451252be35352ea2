// The whole program at a terminal, from start to exit: it loads the four
// full reference files and prints all 1360 titles into LPT1, Enter being
// typed as soon as the prompt shows. The floor is `cat` copying the same four
// files into a file, started the same way.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "bench_tables.h"
#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace {

using namespace pty_harness;

// Waits for the program's end the moment it happens (the harness's own wait
// reads on after it, for what is still on its way to the screen), reading
// what it shows meanwhile.
// False when it has not ended within ten seconds.
bool WaitForEnd(PtyRun& run) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, run.pid, 0));
  if (pidfd < 0) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{pidfd, POLLIN, 0}, {run.master, POLLIN, 0}};
    if (poll(fds, 2, 100) <= 0) continue;
    if (fds[1].revents & POLLIN) {
      char buf[4096];
      ssize_t n = read(run.master, buf, sizeof buf);
      if (n > 0) run.screen.append(buf, static_cast<size_t>(n));
    }
    if (fds[0].revents & POLLIN) ended = true;
  }
  close(pidfd);
  int wait_status;
  if (!ended || waitpid(run.pid, &wait_status, 0) != run.pid) return false;
  run.exited = true;
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return true;
}

struct Folder {
  test_support::TempDir dir;
  Folder() { bench_tables::WriteFiles(bench_tables::Make(bench_tables::Case::kTypical), dir.path); }
};

void BM_WholeProgram(benchmark::State& state) {
  Folder folder;
  Options options;
  options.cwd = folder.dir.path.string();
  std::string lpt1 = (folder.dir / "LPT1").string();
  for (auto _ : state) {
    state.PauseTiming();
    truncate(lpt1.c_str(), 0);  // the printer appends; start each run empty
    state.ResumeTiming();
    PtyRun run;
    Start(run, TitlelistPath(), options);
    if (!WaitForScreen(run, StartScreenBytes())) {
      state.SkipWithError("no start screen");
      break;
    }
    Type(run, "\r");
    if (!WaitForEnd(run) || run.status != 0) {
      state.SkipWithError("the program did not end normally");
      break;
    }
  }
  if (std::filesystem::file_size(lpt1) != 1360 * 109) {
    state.SkipWithError("the printout is not complete");
  }
}
BENCHMARK(BM_WholeProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's start and end alone: --version answers before the terminal,
// the printer or any file is touched.
void BM_ProgramStartOnly(benchmark::State& state) {
  Folder folder;
  Options options;
  options.cwd = folder.dir.path.string();
  options.args = {"--version"};
  for (auto _ : state) {
    PtyRun run;
    Start(run, TitlelistPath(), options);
    if (!WaitForEnd(run) || run.status != 0) {
      state.SkipWithError("the program did not end normally");
      break;
    }
  }
}
BENCHMARK(BM_ProgramStartOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatFloor(benchmark::State& state) {
  Folder folder;
  Options options;
  options.cwd = folder.dir.path.string();
  for (const tables::TableSpec* spec : tables::kLoadOrder) options.args.push_back(spec->file_name);
  std::string out = (folder.dir / "out").string();
  for (auto _ : state) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    options.stdout_fd = fd;
    PtyRun run;
    Start(run, "/bin/cat", options);
    close(fd);
    if (!WaitForEnd(run) || run.status != 0) {
      state.SkipWithError("cat did not end normally");
      break;
    }
  }
  if (std::filesystem::file_size(out) != 153000) state.SkipWithError("cat copied too little");
}
BENCHMARK(BM_CatFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
