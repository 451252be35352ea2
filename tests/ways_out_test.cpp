// Every way out of the program, each caused for real: memory that runs out
// (by the preloaded fault library and by a limit on the address space), a
// printer file at its size limit, signals at the moment the terminal settings
// change, a printer open that takes its time, standard descriptors closed by
// the parent. Each must end with its documented status and output, and with
// the terminal given back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>

#include "tests/fault_inject.h"
#include "tests/list_fixture.h"
#include "tests/lpt1_kinds.h"
#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace {

using namespace pty_harness;
using namespace list_fixture;
using test_support::ReadFile;
using test_support::TempDir;

const char kClearScreen[] = "\x1b[H\x1b[2J";
const std::regex kRuntimeErrorLine("Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");

const std::string& ExamplePrintout() {
  static const std::string printout = ReadFile(test_support::ExamplesDir() / "expected-printout");
  return printout;
}

// How a run ended.
struct Ended {
  bool started = false;  // the start screen was shown
  int status = -1;
  std::string screen;
  std::string out;  // the standard output
  std::string err;  // the standard error
  std::string printer;
  bool gave_back = false;
};

// Starts the program in `dir` under `options` with its standard output and
// error in files of their own, types `key` once the screen is cleared (raw
// mode is on by then) and waits for the end.
Ended RunToEnd(const TempDir& dir, Options options, std::string_view key) {
  std::filesystem::path out_path = dir.path.parent_path() / (dir.path.filename().string() + ".out");
  std::filesystem::path err_path = dir.path.parent_path() / (dir.path.filename().string() + ".err");
  int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  options.cwd = dir.path.string();
  if (!options.close_standard) {
    options.stdout_fd = out;
    options.stderr_fd = err;
  }
  Ended e;
  {
    PtyRun run;
    Start(run, TitlelistPath(), options);
    e.started = WaitForScreen(run, kClearScreen);
    if (e.started && !key.empty()) Type(run, key);
    WaitForExit(run);
    e.status = run.status;
    e.screen = run.screen;
    e.gave_back = SameSettings(Settings(run), run.initial);
  }
  close(out);
  close(err);
  e.out = ReadFile(out_path);
  e.err = ReadFile(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  // Only a plain file can be read back; a named pipe would wait for a writer.
  if (std::filesystem::is_regular_file(dir / "LPT1")) e.printer = ReadFile(dir / "LPT1");
  return e;
}

// The screen of a run stopped by the memory failure: the start screen, then
// the loading messages up to that of the table that did not fit.
bool StoppedWhileLoading(const std::string& screen) {
  const std::string start = StartScreenBytes();
  if (screen.rfind(start, 0) != 0) return false;
  std::string shown = screen.substr(start.size());
  return !shown.empty() && kLoadingLines.rfind(shown, 0) == 0;
}

TEST(MemoryFailure, EveryFailedRequestEndsWithTheRuntimeErrorLineAnd203) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers' allocator cannot be failed from outside";
  // From the first request on, then from the second, and so on: each table's
  // allocation in turn is the one that fails, until the run needs no more.
  std::string last_lines;
  for (int from = 1; from <= 40; ++from) {
    TempDir dir;
    test_support::CopyExamples(dir.path);
    Options options;
    options.inject_faults = true;
    options.env = {std::string(fault_inject::kMemoryFrom) + "=" + std::to_string(from)};
    Ended e = RunToEnd(dir, options, "\r");
    ASSERT_TRUE(e.started) << "from request " << from;
    EXPECT_TRUE(e.gave_back) << "from request " << from;
    if (e.status == 0) {
      EXPECT_EQ(e.printer, ExamplePrintout()) << "printing must take no memory";
      EXPECT_EQ(last_lines, kLoadingLines) << "every table's allocation should have failed once";
      return;
    }
    ASSERT_EQ(e.status, 203) << "from request " << from << "\n" << e.screen;
    EXPECT_TRUE(std::regex_match(e.out, kRuntimeErrorLine)) << e.out;
    EXPECT_TRUE(StoppedWhileLoading(e.screen)) << e.screen;
    EXPECT_EQ(e.printer, "");
    last_lines = e.screen.substr(StartScreenBytes().size());
  }
  FAIL() << "the run never got past the failing requests";
}

TEST(MemoryFailure, WithTheStandardDescriptorsClosedTheLineGoesNowhereElse) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers' allocator cannot be failed from outside";
  TempDir dir;
  test_support::CopyExamples(dir.path);
  Options options;
  options.inject_faults = true;
  options.close_standard = true;
  options.env = {std::string(fault_inject::kMemoryFrom) + "=1"};
  Ended e = RunToEnd(dir, options, "\r");
  ASSERT_TRUE(e.started);
  EXPECT_EQ(e.status, 203);
  EXPECT_EQ(e.printer, "") << "the runtime error line went into the printer";
  EXPECT_EQ(e.screen.find("Runtime error"), std::string::npos) << "nor onto the terminal";
  EXPECT_TRUE(e.gave_back);
}

// Runs the whole example under a limit on the address space, upward in
// steps from the lowest limit under which the program itself runs (below it
// the dynamic loader gives up, or the system cannot even start it, both with
// 127): wherever memory runs out, while starting as much as while loading,
// the program ends with the runtime error line, never by a signal.
TEST(MemoryFailure, AddressSpaceLimitsEndWithTheRuntimeErrorLineOrAWholePrintout) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  TempDir dir;
  test_support::CopyExamples(dir.path);
  auto run_under = [&](rlim_t limit) {
    std::filesystem::remove(dir / "LPT1");
    Options options;
    options.limits = {{RLIMIT_AS, limit}};
    return RunToEnd(dir, options, "\r");
  };
  constexpr int kNotStarted = 127;
  // The lowest limit under which the program starts, to 16 KiB.
  rlim_t low = 1 << 20, high = 256 << 20;
  ASSERT_NE(run_under(high).status, kNotStarted);
  ASSERT_EQ(run_under(low).status, kNotStarted);
  while (high - low > 16 * 1024) {
    rlim_t middle = (low + high) / 2;
    (run_under(middle).status != kNotStarted ? high : low) = middle;
  }
  int failed = 0, printed = 0;
  for (rlim_t limit = high; printed < 8 && limit < high + (16 << 20); limit += 16 * 1024) {
    Ended e = run_under(limit);
    if (e.status == kNotStarted && !e.started) continue;  // nothing of ours ran
    EXPECT_TRUE(e.gave_back) << "limit " << limit;
    if (e.status == 0) {
      EXPECT_EQ(e.printer, ExamplePrintout()) << "limit " << limit;
      ++printed;
      continue;
    }
    ++failed;
    EXPECT_EQ(e.status, 203) << "limit " << limit << "\n" << e.screen;
    EXPECT_TRUE(std::regex_match(e.out, kRuntimeErrorLine)) << "limit " << limit << ": " << e.out;
    // Start-up stops before it shows anything; later, a table's loading
    // message is the last line shown.
    if (e.started) {
      EXPECT_TRUE(StoppedWhileLoading(e.screen)) << "limit " << limit << "\n" << e.screen;
    } else {
      EXPECT_EQ(e.screen, "") << "limit " << limit;
    }
  }
  EXPECT_GT(failed, 0) << "no limit made memory run out";
  EXPECT_EQ(printed, 8) << "no limit let the whole list print";
}

// A stack limit below what the list run needs (its join alone takes 128 KiB)
// is found at start-up, before anything is shown, and not by a crash in the
// middle of the run.
TEST(MemoryFailure, AStackLimitTooSmallForTheRunEndsWithTheRuntimeErrorLineAtStart) {
  TempDir dir;
  test_support::CopyExamples(dir.path);
  Options options;
  options.limits = {{RLIMIT_STACK, 128 * 1024}};
  Ended e = RunToEnd(dir, options, "\r");
  EXPECT_EQ(e.status, 203) << e.screen;
  EXPECT_TRUE(std::regex_match(e.out, kRuntimeErrorLine)) << e.out;
  EXPECT_EQ(e.screen, "");
  EXPECT_EQ(e.printer, "");
  EXPECT_TRUE(e.gave_back);
}

TEST(PrinterFile, WritesPastTheSizeLimitFailLikeAnyOtherAndTheRunGoesOn) {
  TempDir dir;
  test_support::CopyExamples(dir.path);
  Options options;
  options.limits = {{RLIMIT_FSIZE, 1000}};
  Ended e = RunToEnd(dir, options, "\r");
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.printer, ExamplePrintout().substr(0, 1000));
  EXPECT_EQ(e.screen, StartScreenBytes() + kLoadingLines + kPrintingLine);
  EXPECT_TRUE(e.gave_back);
}

// A signal raised right after the n-th change of the terminal settings: the
// first puts raw mode on, the second (after Esc) gives the terminal back.
struct SignalAtChange {
  const char* name;
  int change;
  int sig;
  std::string key;
  int status;
};

using test_support::PrintTo;

class SignalAtChangeTest : public testing::TestWithParam<SignalAtChange> {};

TEST_P(SignalAtChangeTest, FindsTheTerminalStateNotedAndGivesItBack) {
  const SignalAtChange& c = GetParam();
  TempDir dir;
  Options options;
  options.inject_faults = true;
  options.env = {std::string(fault_inject::kSignalAfterTcsetattr) + "=" + std::to_string(c.change) +
                 ":" + std::to_string(c.sig)};
  Ended e = RunToEnd(dir, options, c.key);
  EXPECT_EQ(e.status, c.status);
  EXPECT_TRUE(e.gave_back);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalAtChangeTest,
    testing::Values(SignalAtChange{"sigterm_at_raw_mode", 1, SIGTERM, "", 255},
                    SignalAtChange{"sigusr1_at_raw_mode", 1, SIGUSR1, "", 128 + SIGUSR1},
                    SignalAtChange{"sighup_at_raw_mode", 1, SIGHUP, "", 255},
                    SignalAtChange{"sigcont_after_the_closing_restore", 2, SIGCONT, "\x1b", 0},
                    SignalAtChange{"sigtstp_after_the_closing_restore", 2, SIGTSTP, "\x1b", 0}),
    test_support::CaseName());

// The one line left on the standard error when something failed: the first
// failure, and how much was handed to the printer before it; or, for a
// printer that could not be opened, said at the prompt already and not
// again. The screen, the printer and the exit status are as they always were.
struct Report {
  const char* name;
  std::function<bool(const TempDir&)> make;  // spoils the example data; false: cannot here
  std::vector<std::string> env;              // faults to inject
  std::string first_failure;                 // "" for a run that went well
  std::string printed;                       // "": told at the prompt
};

std::string EndReport(const std::string& first_failure, const std::string& printed) {
  return "titlelist: " + first_failure + "; " + printed +
         ". Run 'zkt check' in this folder for details.\n";
}

// The standard error is a file here, so the line ends as lines do in files.
std::string PromptReport(const std::string& first_failure) {
  return "titlelist: " + first_failure + ", so nothing can be printed. Esc ends the program.\n";
}

class FailureReportTest : public testing::TestWithParam<Report> {};

TEST_P(FailureReportTest, NamesTheFirstFailureOnTheStandardError) {
  const Report& r = GetParam();
  TempDir dir;
  test_support::CopyExamples(dir.path);
  if (!r.make(dir)) GTEST_SKIP() << "cannot be arranged here";
  Options options;
  options.env = r.env;
  options.inject_faults = !r.env.empty();
  Ended e = RunToEnd(dir, options, "\r");
  EXPECT_EQ(e.status, 0);
  EXPECT_TRUE(e.gave_back);
  EXPECT_EQ(e.out, "");
  if (r.first_failure.empty()) {
    EXPECT_EQ(e.err, "");
  } else if (r.printed.empty()) {
    EXPECT_EQ(e.err, PromptReport(r.first_failure));
  } else {
    EXPECT_EQ(e.err, EndReport(r.first_failure, r.printed));
  }
}

const auto kNoChange = [](const TempDir&) { return true; };

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureReportTest,
    testing::Values(
        Report{"none", kNoChange, {}, "", ""},
        Report{"name_missing",
               [](const TempDir& d) { return std::filesystem::remove(d / "NAME.ZKT"); },
               {},
               "NAME.ZKT could not be opened (No such file or directory)",
               "nothing was printed"},
        // The first failure is told, not the later ones.
        Report{"kennung_a_folder_and_valoren_missing",
               [](const TempDir& d) {
                 std::filesystem::remove(d / "KENNUNG.ZKT");
                 std::filesystem::create_directory(d / "KENNUNG.ZKT");
                 return std::filesystem::remove(d / "VALOREN.ZKT");
               },
               {},
               "KENNUNG.ZKT could not be opened (Is a directory)",
               "nothing was printed"},
        Report{"brs_a_link_to_a_device",
               [](const TempDir& d) {
                 std::filesystem::remove(d / "BRS.ZKT");
                 std::filesystem::create_symlink("/dev/zero", d / "BRS.ZKT");
                 return true;
               },
               {},
               "BRS.ZKT could not be opened (it is a character device, not a file)",
               "nothing was printed"},
        Report{"lpt1_a_folder",
               [](const TempDir& d) { return lpt1_kinds::Folder(d.path); },
               {},
               "LPT1 could not be opened (Is a directory)",
               ""},
        Report{"lpt1_a_named_pipe_without_reader",
               [](const TempDir& d) { return lpt1_kinds::NamedPipe(d.path); },
               {},
               "LPT1 could not be opened (no program reads the named pipe)",
               ""},
        Report{"lpt1_a_link_to_a_named_pipe_without_reader",
               [](const TempDir& d) {
                 return lpt1_kinds::LinkTo(d.path, "pipe") &&
                        mkfifo((d / "pipe").c_str(), 0644) == 0;
               },
               {},
               "LPT1 could not be opened (no program reads the named pipe)",
               ""},
        Report{"lpt1_full",
               [](const TempDir& d) { return lpt1_kinds::LinkTo(d.path, "/dev/full"); },
               {},
               "LPT1 could not be written (No space left on device)",
               "nothing was printed"},
        Report{"lpt1_a_block_device",
               [](const TempDir& d) {
                 // A loop device's node: opened for writing even when unused.
                 if (mknod((d / "LPT1").c_str(), S_IFBLK | 0600, makedev(7, 0)) != 0) return false;
                 int fd = open((d / "LPT1").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                 if (fd >= 0) close(fd);
                 return fd >= 0;
               },
               {},
               "LPT1 could not be opened (it is neither a file, a named pipe nor a character "
               "device)",
               ""},
        Report{"third_printer_write_fails",
               kNoChange,
               {std::string(fault_inject::kPrinterWrite) + "=3"},
               "LPT1 could not be written (Input/output error)",
               "2 lines were written before the printer stopped taking the printout"}),
    test_support::CaseName());

// The operator who finds the screen blank is told why while the program
// waits, on the terminal, in a line that starts at the left edge in raw
// mode; the screen's own bytes are the cleared screen alone, and the end
// does not say it again.
TEST(PrinterOpen, AFailedOpenIsToldAtThePromptAndNotAgain) {
  TempDir dir;
  test_support::CopyExamples(dir.path);
  ASSERT_EQ(mkfifo((dir / "LPT1").c_str(), 0600), 0);
  Options options;
  options.cwd = dir.path.string();
  options.stderr_on_terminal = true;
  PtyRun run;
  Start(run, TitlelistPath(), options);
  const std::string told =
      "titlelist: LPT1 could not be opened (no program reads the named pipe), so nothing can be "
      "printed. Esc ends the program.\r\n";
  ASSERT_TRUE(WaitForScreen(run, told)) << run.screen;
  EXPECT_EQ(run.screen, std::string(kClearScreen) + told);
  EXPECT_TRUE(Running(run)) << "it must wait for a key";
  Type(run, "\x1b");
  ASSERT_TRUE(WaitForExit(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, std::string(kClearScreen) + told);
}

// A break request that ends the program before the prompt could tell the
// failure leaves the line all the same: here the printer's open has failed
// and the signal comes as raw mode is put on.
TEST(PrinterOpen, ABreakRequestStillLeavesTheReport) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    std::filesystem::create_directory(dir / "LPT1");
    Options options;
    options.inject_faults = true;
    options.env = {std::string(fault_inject::kSignalAfterTcsetattr) + "=1:" + std::to_string(sig)};
    Ended e = RunToEnd(dir, options, "");
    EXPECT_EQ(e.status, 255) << strsignal(sig);
    EXPECT_EQ(e.err, EndReport("LPT1 could not be opened (Is a directory)", "nothing was printed"))
        << strsignal(sig);
    EXPECT_TRUE(e.gave_back) << strsignal(sig);
  }
}

TEST(PrinterOpen, ABreakRequestWhileTheOpenTakesItsTimeEndsWith255) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    Options options;
    options.cwd = dir.path.string();
    options.inject_faults = true;
    options.env = {std::string(fault_inject::kHoldPrinterOpen) + "=1"};
    options.stderr_on_terminal = true;  // where the library announces the hold
    PtyRun run;
    Start(run, TitlelistPath(), options);
    ASSERT_TRUE(WaitForScreen(run, fault_inject::kHoldAnnouncement));
    kill(run.pid, sig);
    ASSERT_TRUE(WaitForExit(run, std::chrono::seconds(5)));
    EXPECT_EQ(run.status, 255) << strsignal(sig);
    // The terminal was still in its own mode: nothing was shown, not even
    // the cleared screen.
    EXPECT_EQ(run.screen, std::string(fault_inject::kHoldAnnouncement) + "\r\n");
    EXPECT_TRUE(SameSettings(Settings(run), run.initial));
  }
}

// One title, key 1 in all four tables, on a printer whose n-th write fails
// and whose others work.
struct FailedHandOver {
  const char* name;
  int failing_write;
  uint8_t kennung_length;  // the length bytes of the title's four texts
  uint8_t brs_length;
  // What reaches the printer, from the line as the working printer gets it.
  size_t from;
  size_t size;
};

class FailedHandOverTest : public testing::TestWithParam<FailedHandOver> {};

TEST_P(FailedHandOverTest, TheRestOfTheWriteStillGoesOutAndNothingAfterIt) {
  const FailedHandOver& c = GetParam();
  auto run = [&](int failing_write) {
    TempDir dir;
    WriteOneTitle(dir, c.kennung_length, c.brs_length);
    Options options;
    options.inject_faults = true;
    options.env = {std::string(fault_inject::kPrinterWrite) + "=" + std::to_string(failing_write)};
    return RunToEnd(dir, options, "\r");
  };
  Ended working = run(0);
  ASSERT_EQ(working.status, 0);
  ASSERT_EQ(working.printer.substr(working.printer.size() - 2), "\r\n");
  Ended failing = run(c.failing_write);
  EXPECT_EQ(failing.status, 0);
  EXPECT_EQ(failing.printer, working.printer.substr(c.from, c.size));
  EXPECT_TRUE(failing.gave_back);
}

INSTANTIATE_TEST_SUITE_P(Lines, FailedHandOverTest,
                         testing::Values(
                             // A 360-byte line: SI, number and separator take 8 bytes, so the
                             // first hand-over fails inside the identifier's 255 bytes; its bytes
                             // 121 to 248 fill the buffer once more and go out.
                             FailedHandOver{"first_of_a_long_line", 1, 255, 40, 128, 128},
                             // 127 bytes and CR LF: the hand-over at the CR fails; the line end
                             // still hands over the LF it put into the buffer.
                             FailedHandOver{"at_the_cr", 1, 4, 60, 128, 1},
                             FailedHandOver{"second_of_a_long_line", 2, 255, 40, 0, 128}),
                         test_support::CaseName());

}  // namespace
