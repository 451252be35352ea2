/*
 * Starts the zkt binary through pty_harness without a terminal and hands back its status and
 * output. One build-time constant, the emulator's name, decides whether the binary is started
 * directly or passed to the emulator as its first argument. In the second case an environment
 * registered before main checks the setup once, ahead of all tests, and the printer link in the
 * wine prefix can be redirected between runs.
 */
#include "tests/zkt_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "tests/test_support.h"

namespace zkt_test {
namespace {

namespace fs = std::filesystem;

// The emulator that runs ZKT_BINARY; "" where it runs by itself.
constexpr std::string_view kEmulator = ZKT_EMULATOR;

// A descriptor closed when it goes.
struct Opened {
  // Stays -1 for an empty path, and RunZkt passes that on as "no descriptor of its own".
  int fd = -1;
  Opened(const std::string& path, int flags) {
    if (path.empty()) return;
    fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) ADD_FAILURE() << "cannot open " << path;
  }
  ~Opened() {
    if (fd >= 0) close(fd);
  }
  // A copy would close the same descriptor a second time, by then perhaps another file's.
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
};

fs::path WinePrinter() {
  const char* prefix = std::getenv("WINEPREFIX");
  return fs::path(prefix != nullptr ? prefix : "") / "dosdevices" / "lpt1";
}

// Under wine: skips every case where the Windows build or the run's wine
// prefix is missing.
class WineSetUp : public testing::Environment {
 public:
  void SetUp() override {
    if (!UnderWine()) return;
    const std::string missing = Missing();
    if (missing.empty()) return;
    const char* required = std::getenv("TITLELIST_WINDOWS_REQUIRED");
    if (required != nullptr && std::string(required) == "1") FAIL() << missing;
    GTEST_SKIP() << missing;
  }

 private:
  static std::string Missing() {
    if (!fs::exists(ZKT_BINARY)) {
      return std::string("no Windows build: ") + ZKT_BINARY +
             " is missing (cmake --preset windows && cmake --build --preset windows)";
    }
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr || !fs::exists(fs::path(prefix) / ".titlelist-ready")) {
      return "no wine prefix for this run: is wine installed? (ctest makes the prefix; see "
             "tests/wine/make-prefix.sh)";
    }
    return "";
  }
};

// googletest takes ownership of the environment, so it is not deleted here.
[[maybe_unused]] testing::Environment* const kWineSetUp =
    testing::AddGlobalTestEnvironment(new WineSetUp);

}  // namespace

const Conditions& Latin1Conditions() {
  // Declared before the conditions so that it is destroyed after them: the folder has to last as
  // long as runs may use the locale in it.
  static test_support::TempDir locales;
  static const Conditions latin1 = [] {
    Conditions c;
    c.env = pty_harness::Latin1Locale(locales.path);
    return c;
  }();
  return latin1;
}

bool UnderWine() {
  return !kEmulator.empty();
}

void MapWinePrinter(const fs::path& target) {
  const fs::path lpt1 = WinePrinter();
  // Removes the link itself, not what it leads to, and does nothing if there is none. Without this
  // step create_symlink would throw on the existing name.
  fs::remove(lpt1);
  if (!target.empty()) fs::create_symlink(target, lpt1);
}

ZktRun RunZkt(const std::vector<std::string>& args, std::string_view input,
              const std::filesystem::path& cwd, std::chrono::milliseconds timeout) {
  return RunZkt(args, input, cwd, Conditions{}, timeout);
}

ZktRun RunZkt(const std::vector<std::string>& args, std::string_view input,
              const std::filesystem::path& cwd, const Conditions& conditions,
              std::chrono::milliseconds timeout) {
  // Both descriptors stay open until the function returns, thus past the start and the wait.
  Opened in(conditions.stdin_path, O_RDONLY);
  Opened out(conditions.stdout_path, O_WRONLY | O_CREAT | O_TRUNC);
  pty_harness::Options options;
  options.terminal = false;
  options.args = args;
  options.input = input;
  options.stdin_fd = in.fd;
  options.stdout_fd = out.fd;
  options.limits = conditions.limits;
  // What a person reads is in the locale's character set: a UTF-8 one
  // unless the case names another. Under wine it is also the set in which
  // Linux's names are the Windows program's.
  options.env = {"LC_ALL=C.UTF-8"};
  options.env.insert(options.env.end(), conditions.env.begin(), conditions.env.end());
  options.inject_faults = conditions.inject_faults;
  if (!cwd.empty()) options.cwd = cwd.string();
  std::string binary = ZKT_BINARY;
  if (UnderWine()) {
    // With the arguments {"check"} the emulator gets {ZKT_BINARY, "check"}.
    options.args.insert(options.args.begin(), binary);
    binary = std::string(kEmulator);
  }
  pty_harness::PtyRun run;
  pty_harness::Start(run, binary, options);
  bool ended = pty_harness::WaitForExit(run, timeout);
  if (!ended) ADD_FAILURE() << "zkt did not end in time";
  // A run that timed out reports -1, which no exit status or 128 + signal number can equal.
  return {ended ? run.status : -1, run.out, run.err};
}

}  // namespace zkt_test
