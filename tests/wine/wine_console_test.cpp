// titlelist.exe, the Windows build, under wine on the tests' terminal: the
// Windows implementation of runtime/ as the console, the keyboard, the
// control events, LPT1 and the exit status meet it. wine's console takes its
// keys from the terminal and shows the program's lines on it, and LPT1 is
// whatever the prefix's dosdevices/lpt1 leads to.
//
// The cases keep to what the platform layer decides; the join, the printed
// line and the rules for failures are the same code as on Linux and are
// tested there. Every wine start costs a fraction of a second, so each case
// starts the program once.
//
// They need the Windows build (cmake --preset windows, cmake --build --preset
// windows) and wine, and run in the wine prefix ctest makes for the run;
// without them they are skipped, or fail where TITLELIST_WINDOWS_REQUIRED=1.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/list_fixture.h"
#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pty_harness::Options;
using pty_harness::PtyRun;
using test_support::TempDir;

// wine starts a program in a fraction of a second, and in a second or two
// when its wineserver has to be started again; more on a loaded machine.
constexpr auto kWineWait = 30s;

const std::vector<std::string> kStartScreen = {
    "TALVORIX Ausdruck der NRV-Titelliste",
    "(C) TALVORIX - Fassung für Windows-Konsolen",
    "Bitte schalten Sie Ihren Drucker ein und drücken Sie anschließend",
    "«Esc» für Abbruch oder «Enter» um die Liste zu drucken.",
};
const std::vector<std::string> kRunLines = {
    "Laden der Kennungen...",
    "Laden der Titelnamen...",
    "Laden der Börsenplätze...",
    "Laden der Wertpapierkennummern...",
    "Drucken...",
};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lines shown since the screen was last cleared. wine's console paints a
// clear as the erasing of every line and then moves the cursor home, and
// each write between hiding and showing the cursor; the terminal turns each
// line's CR LF into CR CR LF.
std::vector<std::string> LinesShown(const std::string& screen) {
  const std::string home = "\x1b[H";
  size_t from = screen.rfind(home);
  std::string text = screen.substr(from == std::string::npos ? 0 : from + home.size());
  for (const std::string cursor : {"\x1b[?25l", "\x1b[?25h"}) {
    for (size_t at; (at = text.find(cursor)) != std::string::npos;) text.erase(at, cursor.size());
  }
  std::vector<std::string> lines;
  const std::string end = "\r\r\n";
  size_t start = 0;
  for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size()) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string PromptReport(const std::string& failure) {
  return "titlelist: " + failure + ", so nothing can be printed. Esc ends the program.\n";
}

std::string EndReport(const std::string& failure) {
  return "titlelist: " + failure +
         "; nothing was printed. Run 'zkt check' in this folder for details.\n";
}

// The path of a Linux file as a Windows program names it: wine's drive Z:
// is the root.
std::string WindowsPath(const fs::path& path) {
  std::string name = "Z:" + path.string();
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

class WineConsole : public testing::Test {
 protected:
  void SetUp() override {
    std::string missing = Missing();
    if (!missing.empty()) {
      const char* required = std::getenv("TITLELIST_WINDOWS_REQUIRED");
      if (required != nullptr && std::string(required) == "1") FAIL() << missing;
      GTEST_SKIP() << missing;
    }
    prefix_ = std::getenv("WINEPREFIX");
    test_support::CopyExamples(dir_.path);
    test_support::WriteFile(printout_, "");
    MapPrinter(printout_);
  }

  // LPT1 as the prefix had it: a device, as a printer port is.
  void TearDown() override {
    if (!prefix_.empty()) MapPrinter("/dev/null");
  }

  // Why the cases cannot run here, or "".
  static std::string Missing() {
    for (const char* program : {TITLELIST_WINDOWS_TITLELIST, TITLELIST_WINDOWS_CONSOLE_EVENT}) {
      if (!fs::exists(program)) {
        return std::string("no whole Windows build: ") + program +
               " is missing (cmake --preset windows && cmake --build --preset windows)";
      }
    }
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr || !fs::exists(fs::path(prefix) / ".titlelist-ready")) {
      return "no wine prefix for this run: is wine installed? (ctest makes the prefix; "
             "see tests/wine/make-prefix.sh)";
    }
    return "";
  }

  fs::path lpt1() const { return fs::path(prefix_) / "dosdevices" / "lpt1"; }

  // LPT1 leads to `target`, as the prefix maps the device; to nothing when
  // it is empty.
  void MapPrinter(const fs::path& target) {
    fs::remove(lpt1());
    if (!target.empty()) fs::create_symlink(target, lpt1());
  }

  // Starts titlelist.exe in the folder of the example data; with an event,
  // as the child of the helper that raises it (RaiseEvent). Its standard
  // error goes into a file, where the helper says when it has raised one.
  void Start(PtyRun& run, const char* event = nullptr, Options options = {}) {
    options.cwd = dir_.path.string();
    // wine's console writes in the character set of the locale, with
    // stand-ins where it has none ("fur" for "für" in the C locale); the
    // tests' terminal is a UTF-8 one.
    options.env.push_back("LC_ALL=C.UTF-8");
    if (event != nullptr) {
      options.args = {TITLELIST_WINDOWS_CONSOLE_EVENT, event,
                      WindowsPath(TITLELIST_WINDOWS_TITLELIST)};
    } else {
      options.args = {TITLELIST_WINDOWS_TITLELIST};
    }
    if (options.stderr_fd < 0 && options.terminal) {
      // Appended to: the helper and the program each write to it.
      stderr_fd_ = open(stderr_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      options.stderr_fd = stderr_fd_;
    }
    pty_harness::Start(run, TITLELIST_WINE_RUN, options);
    if (stderr_fd_ >= 0) close(stderr_fd_);
    stderr_fd_ = -1;
  }

  // Waits until the program waits for a key. wine's console puts the
  // terminal into its own mode (no line editing, no echo, no CR to LF) only
  // once the program first waits for input; a key typed before that comes
  // as a different one (Enter as Ctrl+Enter), so no case types before.
  static bool WaitForPrompt(PtyRun& run) {
    return test_support::Eventually(
        [&] {
          return (pty_harness::Settings(run).c_lflag & ICANON) == 0 || !pty_harness::Running(run);
        },
        kWineWait);
  }

  std::string Stderr() const { return test_support::ReadFile(stderr_); }

  TempDir dir_;
  std::string prefix_;
  fs::path printout_ = dir_ / "printout";
  fs::path stderr_ = dir_ / "stderr";
  int stderr_fd_ = -1;
};

// The keys at the prompt, and what the program then shows, prints and ends
// with. A key that gives no character (F1, which the terminal sends as an
// escape sequence) is neither Esc nor Enter.
struct PromptCase {
  const char* name;
  const char* keys;
  bool prints;
  std::vector<std::string> shown;
};

using test_support::PrintTo;

class PromptTest : public WineConsole, public testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTest, ShowsPrintsAndEndsAsOnEveryConsole) {
  const PromptCase& c = GetParam();
  PtyRun run;
  Start(run);
  ASSERT_TRUE(WaitForPrompt(run)) << run.screen;
  ASSERT_TRUE(pty_harness::Running(run)) << Stderr();
  pty_harness::Type(run, c.keys);
  ASSERT_TRUE(pty_harness::WaitForExit(run, kWineWait)) << run.screen;
  EXPECT_EQ(run.status, 0) << Stderr();
  EXPECT_EQ(LinesShown(run.screen), c.shown) << run.screen;
  const std::string expected =
      c.prints ? test_support::ReadFile(test_support::ExamplesDir() / "expected-printout") : "";
  EXPECT_TRUE(test_support::ReadFile(printout_) == expected) << "the printout differs";
  EXPECT_EQ(Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PromptTest,
    testing::Values(PromptCase{"esc", "\x1b", false, kStartScreen},
                    PromptCase{"enter", "\r", true, Joined(kStartScreen, kRunLines)},
                    PromptCase{"f1_then_esc", "\x1bOP\x1b", false, kStartScreen},
                    PromptCase{"f1_then_enter", "\x1bOP\r", true, Joined(kStartScreen, kRunLines)}),
    test_support::CaseName());

// Ctrl-C at the prompt is an ordinary key, which the prompt ignores. wine's
// console sends it as CTRL_C_EVENT whatever the input mode, since the
// terminal turns it into SIGINT, so this is the event being ignored.
TEST_F(WineConsole, CtrlCAtThePromptIsIgnored) {
  PtyRun run;
  Start(run);
  ASSERT_TRUE(WaitForPrompt(run)) << run.screen;
  pty_harness::Type(run, "\x03");
  pty_harness::Settle(run, 500ms);
  EXPECT_TRUE(pty_harness::Running(run)) << "Ctrl-C at the prompt ended the program";
  pty_harness::Type(run, "\x1b");
  ASSERT_TRUE(pty_harness::WaitForExit(run, kWineWait));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(LinesShown(run.screen), kStartScreen);
}

// A failure of a file or of the printer, as on Linux: the screen's silence,
// the exit status, and one line on the standard error, at the prompt for a
// printer that cannot be opened and at the end otherwise.
struct FailureCase {
  const char* name;
  const char* lpt1;     // where LPT1 leads instead of the printout file; "": nowhere
  const char* removed;  // a reference file that is missing
  std::vector<std::string> shown;
  std::string report;
};

class FailureTest : public WineConsole, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, IsToldOnTheStandardErrorAndTheRunEndsWithZero) {
  const FailureCase& c = GetParam();
  if (c.lpt1 != nullptr) MapPrinter(c.lpt1);
  if (c.removed != nullptr) fs::remove(dir_ / c.removed);
  PtyRun run;
  Start(run);
  ASSERT_TRUE(WaitForPrompt(run)) << run.screen;
  ASSERT_TRUE(pty_harness::Running(run)) << Stderr();
  pty_harness::Type(run, "\r");
  ASSERT_TRUE(pty_harness::WaitForExit(run, kWineWait)) << run.screen;
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(LinesShown(run.screen), c.shown) << run.screen;
  EXPECT_EQ(Stderr(), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTest,
    testing::Values(
        // No printer: the name LPT1 leads nowhere.
        FailureCase{"lpt1_not_mapped",
                    "",
                    nullptr,
                    {},
                    PromptReport("LPT1 could not be opened (the system has no printer port of "
                                 "that name, and no printer is mapped onto it)")},
        // The screen has shown all by the first write to the printer.
        FailureCase{"lpt1_full", "/dev/full", nullptr, Joined(kStartScreen, kRunLines),
                    EndReport("LPT1 could not be written (No space left on device)")},
        FailureCase{"name_missing", nullptr, "NAME.ZKT",
                    Joined(kStartScreen, {"Laden der Kennungen...", "Laden der Titelnamen..."}),
                    EndReport("NAME.ZKT could not be opened (No such file or directory)")}),
    test_support::CaseName());

// Without a console there is no screen and no keyboard: the program says so
// and ends with 1.
TEST_F(WineConsole, WithoutAConsoleItEndsWithOne) {
  PtyRun run;
  Options options;
  options.terminal = false;
  Start(run, nullptr, options);
  ASSERT_TRUE(pty_harness::WaitForExit(run, kWineWait));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "titlelist: no terminal: start it from a terminal window or console\n");
  EXPECT_EQ(run.out, "");
}

// Ctrl-Break and closing the console window come as control events, which
// the helper raises in the program as the console does on Windows; wine
// has no key for them.
class ControlEvent : public WineConsole {
 protected:
  // Has the helper raise its event, and waits until the program's handler
  // has returned (or the program ended).
  bool RaiseEvent(PtyRun& run) {
    kill(run.pid, SIGINT);
    return test_support::Eventually(
        [&] { return Stderr().find("console_event: raised\n") != std::string::npos; }, kWineWait);
  }
  // What the program wrote on its standard error, without the helper's line.
  std::string ProgramStderr() const {
    std::string err = Stderr();
    const std::string said = "console_event: raised\n";
    size_t at = err.find(said);
    if (at != std::string::npos) err.erase(at, said.size());
    return err;
  }
};

TEST_F(ControlEvent, CtrlBreakAtThePromptShowsCaretCAndEndsWith255) {
  PtyRun run;
  Start(run, "break");
  ASSERT_TRUE(WaitForPrompt(run)) << run.screen;
  ASSERT_TRUE(RaiseEvent(run)) << Stderr();
  ASSERT_TRUE(pty_harness::WaitForExit(run, kWineWait)) << run.screen;
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(LinesShown(run.screen), Joined(kStartScreen, {"^C"})) << run.screen;
  EXPECT_EQ(test_support::ReadFile(printout_), "");
  EXPECT_EQ(ProgramStderr(), "");
}

TEST_F(ControlEvent, ClosingTheWindowEndsWith255AndStillTellsTheFailure) {
  MapPrinter("");
  PtyRun run;
  Start(run, "close");
  ASSERT_TRUE(WaitForPrompt(run)) << run.screen;
  ASSERT_TRUE(RaiseEvent(run)) << Stderr();
  ASSERT_TRUE(pty_harness::WaitForExit(run, kWineWait)) << run.screen;
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(LinesShown(run.screen), std::vector<std::string>{}) << run.screen;
  // Told at the prompt already, and not again.
  EXPECT_EQ(ProgramStderr(),
            PromptReport("LPT1 could not be opened (the system has no printer port of that name, "
                         "and no printer is mapped onto it)"));
}

// During the list run, with the printout held up in a named pipe that the
// test does not yet read: the program waits in a write to the printer.
class HeldPrintout : public ControlEvent {
 protected:
  void SetUp() override {
    ControlEvent::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(mkfifo((dir_ / "printer").c_str(), 0600), 0);
    reader_ = open((dir_ / "printer").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader_, 0);
    MapPrinter(dir_ / "printer");
  }
  void TearDown() override {
    if (reader_ >= 0) close(reader_);
    ControlEvent::TearDown();
  }
  // Starts the run and waits until the printout is held up.
  void StartHeld(PtyRun& run, const char* event) {
    Start(run, event);
    ASSERT_TRUE(WaitForPrompt(run)) << run.screen;
    pty_harness::Type(run, "\r");
    ASSERT_TRUE(list_fixture::WaitUntilPipeFull(reader_)) << "the printout is not held up";
  }
  int reader_ = -1;
};

// Acted on at the end of the run: the printout that has begun is printed
// whole.
TEST_F(HeldPrintout, CtrlBreakEndsTheRunAfterTheWholePrintout) {
  PtyRun run;
  ASSERT_NO_FATAL_FAILURE(StartHeld(run, "break"));
  ASSERT_TRUE(RaiseEvent(run)) << Stderr();
  EXPECT_TRUE(pty_harness::Running(run)) << "it must finish the printout first";
  const std::string printed = list_fixture::ReadPrinter(reader_);
  ASSERT_TRUE(pty_harness::WaitForExit(run, kWineWait)) << run.screen;
  EXPECT_EQ(run.status, 255);
  EXPECT_TRUE(printed == test_support::ReadFile(test_support::ExamplesDir() / "expected-printout"))
      << printed.size() << " bytes printed";
  EXPECT_EQ(LinesShown(run.screen), Joined(Joined(kStartScreen, kRunLines), {"^C"}));
}

// Ctrl-C once the run has begun is the system's break: the end at once,
// with the printout held up.
TEST_F(HeldPrintout, CtrlCEndsTheRunAtOnce) {
  PtyRun run;
  ASSERT_NO_FATAL_FAILURE(StartHeld(run, nullptr));
  pty_harness::Type(run, "\x03");
  ASSERT_TRUE(pty_harness::WaitForExit(run, kWineWait)) << "it waits for the printer";
  EXPECT_EQ(run.status, 255);
  const std::string printed = list_fixture::ReadPrinter(reader_);
  EXPECT_LT(printed.size(),
            test_support::ReadFile(test_support::ExamplesDir() / "expected-printout").size());
  EXPECT_EQ(LinesShown(run.screen), Joined(kStartScreen, kRunLines));
}

}  // namespace
