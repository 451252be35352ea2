/*
 * Runs the ZKT_BINARY program as a child process, feeds it the given input and collects what it
 * writes and how it ends. One poll loop serves all three pipes at once, so neither side can block
 * forever on a full pipe. A single deadline covers both that loop and the wait for exit; a child
 * that outlasts it is killed and the test fails.
 */
#include "zkt/zkt_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace zkt_test {
namespace {

using Clock = std::chrono::steady_clock;

void MakePipe(int fds[2]) {
  // dup2 clears close-on-exec on its copies, so the child keeps just 0, 1 and 2. An inherited
  // in[1] would keep its stdin from ever reaching end of file.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

}  // namespace

ZktRun RunZkt(const std::vector<std::string>& args, std::string_view input,
              const std::filesystem::path& cwd, std::chrono::milliseconds timeout) {
  int in[2], out[2], err[2];
  MakePipe(in);
  MakePipe(out);
  MakePipe(err);
  std::vector<std::string> argv_strings = {ZKT_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // _exit skips the parent's atexit handlers and buffered output; 126 means chdir failed, 127
    // that execv did.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  // Process-wide: writing to a child that stopped reading then fails with EPIPE, which closes
  // in[1] below.
  signal(SIGPIPE, SIG_IGN);

  ZktRun run;
  size_t written = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  const Clock::time_point deadline = Clock::now() + timeout;
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    // poll skips negative descriptors and leaves their revents at 0.
    pollfd fds[3] = {{out_open ? out[0] : -1, POLLIN, 0},
                     {err_open ? err[0] : -1, POLLIN, 0},
                     {in[1], POLLOUT, 0}};
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        (i == 0 ? out_open : err_open) = false;
      }
    }
    if (in[1] >= 0 && fds[2].revents != 0) {
      ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);

  int wait_status = 0;
  bool ended = false;
  // Closed outputs don't prove the child has exited.
  while (Clock::now() < deadline) {
    if (waitpid(pid, &wait_status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    usleep(5000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &wait_status, 0);
    ADD_FAILURE() << "zkt did not end in time";
    return run;
  }
  // Death by signal 11 gives 139, as in a shell.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return run;
}

}  // namespace zkt_test
