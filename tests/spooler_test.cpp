// Printing through a real print spooler, the two ways titlelist-lp(1) tells:
// with titlelist-lp, and by hand with lp reading LPT1 as a named pipe. A
// private scheduler has one raw queue whose printer is a file; what arrives
// there must be the printout byte for byte, and Esc must send nothing and
// leave nothing waiting.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/private_spooler.h"
#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace pty_harness;
using namespace private_spooler;
using test_support::ReadFile;
using test_support::TempDir;
using Clock = std::chrono::steady_clock;

constexpr const char* kQueue = "titles";

// Set in CI, where a spooler test that cannot run is a failure, not a skip.
bool SpoolerRequired() {
  return getenv("TITLELIST_SPOOLER_REQUIRED") != nullptr;
}

class SpoolerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string problem = Start(spooler_);
    if (!problem.empty()) {
      if (SpoolerRequired()) FAIL() << problem;
      GTEST_SKIP() << "no print spooler to test with: " << problem;
    }
    Command added = AddFileQueue(kQueue, printer());
    ASSERT_EQ(added.status, 0) << added.output << Log(spooler_);
    test_support::CopyExamples(folder_.path);
    // Only what the test names decides the queue.
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    // titlelist-lp runs the titlelist under test.
    saved_path_ = getenv("PATH") ? getenv("PATH") : "";
    std::string bin = fs::path(TitlelistPath()).parent_path().string();
    setenv("PATH", (bin + ":" + saved_path_).c_str(), 1);
  }

  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

  fs::path printer() const { return spooler_.dir / "printer"; }

  Spooler spooler_;
  TempDir folder_;  // the reference files and LPT1
  std::string saved_path_;
};

// True once the process `pid` holds `file` open.
bool HoldsOpen(pid_t pid, const fs::path& file) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(fd.path(), error) == file) return true;
  }
  return false;
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = kDefaultWait) {
  auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// How lp comes to read the pipe: titlelist-lp starts it, or it is started
// by hand before titlelist.
enum class Recipe { kTitlelistLp, kByHand };

struct Case {
  const char* name;
  Recipe recipe;
  const char* key;
  bool prints;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class PrintingTest : public SpoolerTest, public testing::WithParamInterface<Case> {
 protected:
  // titlelist-lp -d QUEUE, which makes the pipe, starts lp and titlelist.
  void RunTitlelistLp(PtyRun& run) {
    Options options;
    options.cwd = folder_.path.string();
    options.args = {"-d", kQueue};
    Start(run, TITLELIST_LP, options);
    ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << run.screen;
    Type(run, GetParam().key);
    ASSERT_TRUE(WaitForExit(run, std::chrono::seconds(30))) << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_FALSE(fs::exists(folder_ / "LPT1")) << "the pipe it made is left behind";
  }

  // mkfifo LPT1; lp -d QUEUE -o raw < LPT1 &; titlelist
  void RunByHand(PtyRun& run) {
    ASSERT_EQ(mkfifo((folder_ / "LPT1").c_str(), 0644), 0);
    Background lp;
    StartInBackground(lp, {"sh", "-c", std::string("exec lp -d ") + kQueue + " -o raw < LPT1"},
                      folder_.path, folder_ / "lp.out");
    // A person types titlelist after lp has long been waiting on the pipe.
    // The test waits for that (a writer's open succeeds once a reader is
    // there) and keeps this writer until titlelist has the pipe open too,
    // so that lp cannot see the end of its input before.
    int waiting = -1;
    ASSERT_TRUE(WaitFor([&] {
      waiting = open((folder_ / "LPT1").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return waiting >= 0 || errno != ENXIO;
    })) << "lp never opened the pipe";
    ASSERT_GE(waiting, 0) << strerror(errno);

    Options options;
    options.cwd = folder_.path.string();
    Start(run, TitlelistPath(), options);
    ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << run.screen;
    // Opened at the start, so lp also gets the end of its input after Esc.
    EXPECT_TRUE(WaitFor([&] { return HoldsOpen(run.pid, folder_ / "LPT1"); }))
        << "titlelist has not opened LPT1 at its start screen";
    close(waiting);
    Type(run, GetParam().key);
    ASSERT_TRUE(WaitForExit(run)) << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    int lp_status = WaitForEnd(lp);
    // lp sends the job, or, given nothing, says so and fails.
    EXPECT_EQ(lp_status == 0, GetParam().prints)
        << "lp ended with " << lp_status << ": " << ReadFile(folder_ / "lp.out");
  }
};

TEST_P(PrintingTest, TheQueuesPrinterGetsThePrintoutByteForByte) {
  PtyRun run;
  if (GetParam().recipe == Recipe::kTitlelistLp) {
    ASSERT_NO_FATAL_FAILURE(RunTitlelistLp(run));
  } else {
    ASSERT_NO_FATAL_FAILURE(RunByHand(run));
  }
  ASSERT_TRUE(WaitUntilIdle(kQueue)) << Log(spooler_);

  if (GetParam().prints) {
    EXPECT_EQ(FinishedJobs(kQueue).size(), 1u);
    ASSERT_TRUE(fs::exists(printer())) << Log(spooler_);
    // Not EXPECT_EQ on the bytes: 150 KB of differences help nobody.
    std::string printed = ReadFile(printer());
    std::string expected = ReadFile(test_support::ExamplesDir() / "expected-printout");
    EXPECT_EQ(printed.size(), expected.size());
    EXPECT_TRUE(printed == expected) << "the printer got other bytes than the printout";
  } else {
    EXPECT_FALSE(fs::exists(printer())) << "a job reached the printer after Esc";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Recipes, PrintingTest,
    testing::Values(Case{"titlelist_lp_enter", Recipe::kTitlelistLp, "\r", true},
                    Case{"titlelist_lp_esc", Recipe::kTitlelistLp, "\x1b", false},
                    Case{"by_hand_enter", Recipe::kByHand, "\r", true},
                    Case{"by_hand_esc", Recipe::kByHand, "\x1b", false}),
    [](const auto& info) { return std::string(info.param.name); });

// What titlelist-lp refuses before it starts titlelist.
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  bool plain_lpt1;  // LPT1 is a file with earlier printouts
  int status;
  const char* message;
};

void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

class RefusalTest : public SpoolerTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, SaysWhyAndStartsNothing) {
  const std::string earlier = "\x0F   1 = an earlier printout\r\n";
  if (GetParam().plain_lpt1) test_support::WriteFile(folder_ / "LPT1", earlier);
  std::vector<std::string> argv = {TITLELIST_LP};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  Command run = private_spooler::Run(argv, folder_.path);
  EXPECT_EQ(run.status, GetParam().status) << run.output;
  EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
  // Without a terminal, titlelist would have said that it has none.
  EXPECT_EQ(run.output.find("no terminal"), std::string::npos) << "titlelist was started";
  if (GetParam().plain_lpt1) {
    EXPECT_EQ(ReadFile(folder_ / "LPT1"), earlier);
  } else {
    EXPECT_FALSE(fs::exists(folder_ / "LPT1"));
  }
  EXPECT_TRUE(FinishedJobs(kQueue).empty());
}

INSTANTIATE_TEST_SUITE_P(
    TitlelistLp, RefusalTest,
    testing::Values(Refusal{"unknown_queue", {"-d", "nowhere"}, false, 1, "no print queue nowhere"},
                    Refusal{"no_default_queue", {}, false, 1, "there is no default print queue"},
                    Refusal{"lpt1_a_plain_file",
                            {"-d", kQueue},
                            true,
                            1,
                            "LPT1 in this folder is not a named pipe"},
                    Refusal{"unknown_option", {"-x"}, false, 2, "Usage: titlelist-lp"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
