// The program at a real terminal: start screen, the keys at the prompt, the
// ways out, and the terminal settings it gives back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "tests/list_fixture.h"
#include "tests/lpt1_kinds.h"
#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace {

using namespace pty_harness;
using test_support::TempDir;

// Starts the program with `options` in a temporary folder of its own (the
// session's folder is its cwd), empty or as `arrange` has filled it; a fatal
// failure or a skip in `arrange` leaves the program unstarted.
struct Session {
  TempDir dir;
  PtyRun run;

  explicit Session(Options options = {},
                   const std::function<void(const TempDir& dir)>& arrange = {}) {
    if (arrange) {
      arrange(dir);
      if (testing::Test::HasFatalFailure() || testing::Test::IsSkipped()) return;
    }
    options.cwd = dir.path.string();
    Start(run, TitlelistPath(), options);
  }
  bool AtPrompt() { return WaitForScreen(run, StartScreenBytes()); }
  bool GaveTerminalBack() { return SameSettings(Settings(run), run.initial); }
};

TEST(StartScreen, ShowsTheFourLinesThenEscEndsWithNothingMore) {
  Session s;
  ASSERT_TRUE(s.AtPrompt()) << s.run.screen;
  EXPECT_FALSE(s.GaveTerminalBack()) << "the prompt should run in raw mode";
  Type(s.run, "\x1b");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 0);
  EXPECT_EQ(s.run.screen, StartScreenBytes());
  EXPECT_TRUE(s.GaveTerminalBack());
  EXPECT_FALSE(std::filesystem::exists(s.dir / "KENNUNG.ZKT"));
  // The printer file is there, opened at start-up, but nothing was printed.
  EXPECT_EQ(std::filesystem::file_size(s.dir / "LPT1"), 0u);
}

struct IgnoredKey {
  const char* name;
  std::string bytes;
};

using test_support::PrintTo;

class IgnoredKeyTest : public testing::TestWithParam<IgnoredKey> {};

TEST_P(IgnoredKeyTest, ChangesNothingAndTheNextEnterStillDecides) {
  Session s;
  ASSERT_TRUE(s.AtPrompt());
  Type(s.run, GetParam().bytes);
  Type(s.run, "\r");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 0);
  // Nothing shown for the key; Enter started the list run, whose first
  // loading message follows the start screen directly.
  EXPECT_EQ(s.run.screen.rfind(StartScreenBytes() + "Laden der Kennungen...\r\n", 0), 0u)
      << GetParam().name << ": " << s.run.screen;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, IgnoredKeyTest,
    testing::Values(IgnoredKey{"letters", "aZq"}, IgnoredKey{"digits", "0137"},
                    IgnoredKey{"space", " "}, IgnoredKey{"ctrl_c", "\x03"},
                    IgnoredKey{"ctrl_z", "\x1a"}, IgnoredKey{"ctrl_j", "\n"},
                    IgnoredKey{"ctrl_s_ctrl_q", "\x13\x11"}, IgnoredKey{"arrow_up", "\x1b[A"},
                    IgnoredKey{"arrow_left_ss3", "\x1bOD"}, IgnoredKey{"f1", "\x1bOP"},
                    IgnoredKey{"f5", "\x1b[15~"}, IgnoredKey{"f12", "\x1b[24~"},
                    IgnoredKey{"shift_f3", "\x1b[1;2R"}, IgnoredKey{"alt_x", "\x1bx"},
                    IgnoredKey{"alt_enter", "\x1b\r"}, IgnoredKey{"umlaut", "\xc3\xbc"}),
    test_support::CaseName());

// Esc, then the rest of a cursor key 200 ms later, as over a slow link: a
// lone Esc by default, which ends the program; one key (ignored) where
// ESCDELAY allows for the link.
struct SlowLink {
  const char* name;
  std::vector<std::string> env;
  bool ends;
};

class SlowLinkTest : public testing::TestWithParam<SlowLink> {};

TEST_P(SlowLinkTest, EscWaitsAsLongAsEscdelaySays) {
  Session s({.env = GetParam().env});
  ASSERT_TRUE(s.AtPrompt());
  Type(s.run, "\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the link's delay
  if (GetParam().ends) {
    ASSERT_TRUE(WaitForExit(s.run));
    EXPECT_EQ(s.run.screen, StartScreenBytes());
  } else {
    Type(s.run, "[A\r");
    ASSERT_TRUE(WaitForExit(s.run));
    EXPECT_EQ(s.run.screen.rfind(StartScreenBytes() + "Laden der Kennungen...\r\n", 0), 0u)
        << s.run.screen;
  }
  EXPECT_EQ(s.run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Delays, SlowLinkTest,
                         testing::Values(SlowLink{"default", {}, true},
                                         SlowLink{"escdelay_5000", {"ESCDELAY=5000"}, false},
                                         SlowLink{"escdelay_invalid", {"ESCDELAY=soon"}, true}),
                         test_support::CaseName());

// The terminal's character set, as the locale for characters names it: the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty. Every case
// has the Latin-1 locale de_DE.ISO-8859-1 at hand; "" leaves a variable
// empty, which counts as not set.
struct LocaleCase {
  const char* name;
  std::string lc_all, lc_ctype, lang;
  bool latin1;  // else UTF-8
};

class CharsetTest : public testing::TestWithParam<LocaleCase> {};

TEST_P(CharsetTest, StartScreenComesInTheSetTheLocaleNames) {
  const LocaleCase& c = GetParam();
  TempDir locales;
  if (pty_harness::Latin1Locale(locales.path).empty()) {
    GTEST_SKIP() << "localedef could not build de_DE.ISO-8859-1";
  }
  Session s({.env = {"LOCPATH=" + locales.path.string(), "LC_ALL=" + c.lc_all,
                     "LC_CTYPE=" + c.lc_ctype, "LANG=" + c.lang}});
  std::string expected = StartScreenBytes();
  const std::pair<const char*, const char*> kInLatin1[] = {
      {"ü", "\xFC"}, {"ß", "\xDF"}, {"«", "\xAB"}, {"»", "\xBB"}};
  for (auto [utf8, byte] : kInLatin1) {
    for (size_t at; c.latin1 && (at = expected.find(utf8)) != std::string::npos;) {
      expected.replace(at, 2, byte);
    }
  }
  ASSERT_TRUE(WaitForScreen(s.run, expected)) << s.run.screen;
  Type(s.run, "\x1b");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.screen, expected);
}

constexpr char kLatin1[] = "de_DE.ISO-8859-1";

INSTANTIATE_TEST_SUITE_P(
    Locales, CharsetTest,
    testing::Values(LocaleCase{"lc_all_latin1", kLatin1, "", "", true},
                    LocaleCase{"lc_ctype_latin1", "", kLatin1, "C.UTF-8", true},
                    LocaleCase{"lang_latin1", "", "", kLatin1, true},
                    LocaleCase{"lc_all_utf8_over_lc_ctype", "C.UTF-8", kLatin1, kLatin1, false},
                    LocaleCase{"lc_ctype_utf8_over_lang", "", "C.utf8", kLatin1, false},
                    LocaleCase{"posix_over_lang", "", "POSIX", kLatin1, false}),
    test_support::CaseName());

TEST(Prompt, EnterDecidesAfterKeysAndASequenceSplitAcrossReads) {
  Session s;
  ASSERT_TRUE(s.AtPrompt());
  // Cursor-up arriving in two pieces is still one key, not Esc and "[A".
  Type(s.run, "\x1b[");
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Type(s.run, "A");
  Settle(s.run);
  ASSERT_TRUE(Running(s.run));
  Type(s.run, "x\r");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 0);
  // Enter started the list run: its first loading message follows the start screen.
  EXPECT_EQ(s.run.screen.rfind(StartScreenBytes() + "Laden der Kennungen...\r\n", 0), 0u)
      << s.run.screen;
  EXPECT_TRUE(s.GaveTerminalBack());
}

TEST(Prompt, CtrlBackslashBreaksOffWithCaretC) {
  Session s;
  ASSERT_TRUE(s.AtPrompt());
  Type(s.run, "\x1c");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 255);
  EXPECT_EQ(s.run.screen, StartScreenBytes() + "^C\r\n");
  EXPECT_TRUE(s.GaveTerminalBack());
}

struct EndingSignal {
  const char* name;
  int sig;
  int status;
  std::string shown;  // after the start screen
  std::vector<int> blocked_by_parent = {};
};

class EndingSignalTest : public testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignalTest, EndsAsDocumentedAndGivesTheTerminalBack) {
  const EndingSignal& e = GetParam();
  Session s({.blocked = e.blocked_by_parent});
  ASSERT_TRUE(s.AtPrompt());
  kill(s.run.pid, e.sig);
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, e.status);
  EXPECT_EQ(s.run.screen, StartScreenBytes() + e.shown);
  EXPECT_TRUE(s.GaveTerminalBack());
}

// The break requests end with 255, Ctrl-Break with its "^C"; every other
// signal that ends a process still ends it by that signal (128 + its number),
// with the terminal given back first.
INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignalTest,
    testing::Values(
        EndingSignal{"sigint", SIGINT, 255, ""}, EndingSignal{"sigterm", SIGTERM, 255, ""},
        EndingSignal{"sighup", SIGHUP, 255, ""}, EndingSignal{"sigquit", SIGQUIT, 255, "^C\r\n"},
        EndingSignal{"sigusr1", SIGUSR1, 128 + SIGUSR1, ""},
        EndingSignal{"sigusr2", SIGUSR2, 128 + SIGUSR2, ""},
        EndingSignal{"sigalrm", SIGALRM, 128 + SIGALRM, ""},
        EndingSignal{"sigvtalrm", SIGVTALRM, 128 + SIGVTALRM, ""},
        EndingSignal{"sigprof", SIGPROF, 128 + SIGPROF, ""},
        EndingSignal{"sigxcpu", SIGXCPU, 128 + SIGXCPU, ""},
        EndingSignal{"sigsegv", SIGSEGV, 128 + SIGSEGV, ""},
        EndingSignal{"sigbus", SIGBUS, 128 + SIGBUS, ""},
        EndingSignal{"sigill", SIGILL, 128 + SIGILL, ""},
        EndingSignal{"sigfpe", SIGFPE, 128 + SIGFPE, ""},
        EndingSignal{"sigabrt", SIGABRT, 128 + SIGABRT, ""},
        EndingSignal{"sigrtmin", SIGRTMIN, 128 + SIGRTMIN, ""},
        EndingSignal{
            "sigquit_blocked_by_parent", SIGQUIT, 255, "^C\r\n", {SIGQUIT, SIGINT, SIGTERM}},
        EndingSignal{"sigterm_blocked_by_parent", SIGTERM, 255, "", {SIGQUIT, SIGINT, SIGTERM}}),
    test_support::CaseName());

TEST(Prompt, ClosedTerminalEndsTheWaitWith255) {
  Session s;
  ASSERT_TRUE(s.AtPrompt());
  HangUp(s.run);
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 255);
}

using test_support::Eventually;

template <typename Pred>
bool SettingsBecome(PtyRun& run, Pred want) {
  return Eventually([&] { return want(Settings(run)); });
}

// The state letter of process `pid` (R, S, T, Z, ...), or 0 once it is gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() ? line[end + 2] : 0;
}

template <typename Pred>
bool StateBecomes(pid_t pid, Pred want) {
  return Eventually([&] { return want(ProcessState(pid)); });
}

// True while `sig` waits to be delivered to `pid`.
bool SignalPending(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  unsigned long long mask = 0;
  while (std::getline(status, line)) {
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      mask |= std::stoull(line.substr(7), nullptr, 16);
    }
  }
  return (mask >> (sig - 1)) & 1;
}

// An interactive shell with job control on the terminal, which starts the
// program as its foreground job: the way an operator suspends it, continues
// it in the foreground or the background, and ends it.
struct ShellSession {
  TempDir dir;
  PtyRun run;
  pid_t program = -1;

  ShellSession() {
    Options options;
    options.cwd = dir.path.string();
    options.args = {"--norc", "--noprofile", "--noediting", "-i"};
    options.env = {"PS1=$ ", "TERM=dumb"};
    options.stderr_on_terminal = true;  // the shell's prompt and job messages
    Start(run, "/bin/bash", options);
  }
  bool AtShellPrompt() { return WaitForScreen(run, "$ "); }
  // Types the command line `line`, which says "pid=N." with N the process
  // that becomes (or is) the program, and keeps N.
  bool Run(const std::string& line) {
    if (!AtShellPrompt()) return false;
    run.screen.clear();
    Type(run, line + "\r");
    if (!WaitForScreen(run, ".")) return false;
    std::smatch pid;
    if (!test_support::Eventually([&] {
          Settle(run, 10ms);
          return std::regex_search(run.screen, pid, std::regex("pid=([0-9]+)\\."));
        })) {
      return false;
    }
    program = std::stoi(pid[1]);
    return true;
  }
  // Starts the program and waits for its start screen.
  bool StartProgram() {
    return Run("bash -c 'echo pid=$$.; exec " + TitlelistPath() + "'") &&
           WaitForScreen(run, StartScreenBytes());
  }
  // The program's exit status, as the shell tells it: that of the last
  // foreground command, or that of the job in the background.
  std::string StatusTold(bool background = false) {
    run.screen.clear();
    Type(run, (background ? "wait " + std::to_string(program) + "; " : "") + "echo status=$?.\r");
    if (!WaitForScreen(run, ".\r\n$ ")) return "none";
    size_t at = run.screen.rfind("status=");
    return run.screen.substr(at + 7, run.screen.find('.', at) - at - 7);
  }
  ~ShellSession() {
    if (program > 0) kill(program, SIGKILL);
  }
};

TEST(Suspend, StoppedProgramGivesTheTerminalBackAndTakesItAgainInTheForeground) {
  ShellSession s;
  ASSERT_TRUE(s.StartProgram()) << s.run.screen;
  termios raw = Settings(s.run);
  ASSERT_FALSE(SameSettings(raw, s.run.initial));
  s.run.screen.clear();
  kill(s.program, SIGTSTP);
  ASSERT_TRUE(StateBecomes(s.program, [](char c) { return c == 'T'; })) << "it never stopped";
  ASSERT_TRUE(s.AtShellPrompt());
  EXPECT_TRUE(SameSettings(Settings(s.run), s.run.initial));
  Type(s.run, "fg\r");
  EXPECT_TRUE(SettingsBecome(s.run, [&](const termios& t) { return SameSettings(t, raw); }));
  s.run.screen.clear();
  Type(s.run, "\x1b");
  ASSERT_TRUE(s.AtShellPrompt());
  EXPECT_EQ(s.StatusTold(), "0");
  EXPECT_TRUE(SameSettings(Settings(s.run), s.run.initial));
}

// Ctrl-Z, pressed by habit, suspends the program like any other; back in the
// foreground it shows its screen again over what the shell wrote, and waits
// as before: the Enter that ended "fg" prints nothing.
TEST(Suspend, CtrlZAtThePromptSuspendsAndFgShowsTheScreenAgain) {
  ShellSession s;
  ASSERT_TRUE(s.StartProgram()) << s.run.screen;
  s.run.screen.clear();
  Type(s.run, "\x1a");
  ASSERT_TRUE(StateBecomes(s.program, [](char c) { return c == 'T'; })) << "it never stopped";
  ASSERT_TRUE(s.AtShellPrompt());
  EXPECT_TRUE(SameSettings(Settings(s.run), s.run.initial));
  s.run.screen.clear();
  Type(s.run, "fg\r");
  ASSERT_TRUE(WaitForScreen(s.run, StartScreenBytes())) << s.run.screen;
  Settle(s.run);
  EXPECT_EQ(ProcessState(s.program), 'S') << "it must wait for a key";
  EXPECT_TRUE(s.run.screen.ends_with(StartScreenBytes())) << s.run.screen;
  Type(s.run, "\x1b");
  ASSERT_TRUE(s.AtShellPrompt());
  EXPECT_EQ(s.StatusTold(), "0");
  EXPECT_EQ(test_support::ReadFile(s.dir / "LPT1"), "") << "nothing may be printed";
}

// Suspended while the printer holds the printout up: back in the foreground
// the program shows the start screen and the lines of the run again, and
// finishes the printout whole.
TEST(Suspend, CtrlZDuringTheRunShowsTheRunsLinesAgain) {
  ShellSession s;
  test_support::CopyExamples(s.dir.path);
  ASSERT_EQ(mkfifo((s.dir / "LPT1").c_str(), 0600), 0);
  // A reader that takes nothing until the program is continued: the
  // printout, larger than the pipe holds, stops the run in its writes.
  int reader = open((s.dir / "LPT1").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(s.StartProgram()) << s.run.screen;
  Type(s.run, "\r");
  ASSERT_TRUE(WaitForScreen(s.run, list_fixture::kPrintingLine));
  s.run.screen.clear();
  Type(s.run, "\x1a");
  ASSERT_TRUE(StateBecomes(s.program, [](char c) { return c == 'T'; })) << "it never stopped";
  ASSERT_TRUE(s.AtShellPrompt());
  s.run.screen.clear();
  Type(s.run, "fg\r");
  ASSERT_TRUE(StateBecomes(s.program, [](char c) { return c != 'T'; }));
  const std::string printout = list_fixture::ReadPrinter(reader);  // to the program's end
  close(reader);
  ASSERT_TRUE(s.AtShellPrompt());
  EXPECT_EQ(printout, test_support::ReadFile(test_support::ExamplesDir() / "expected-printout"));
  const std::string again =
      StartScreenBytes() + list_fixture::kLoadingLines + list_fixture::kPrintingLine;
  EXPECT_NE(s.run.screen.find(again), std::string::npos) << s.run.screen;
  EXPECT_EQ(s.StatusTold(), "0");
}

TEST(Suspend, ProgramContinuedInTheBackgroundEndsOnABreakRequest) {
  ShellSession s;
  ASSERT_TRUE(s.StartProgram()) << s.run.screen;
  s.run.screen.clear();
  kill(s.program, SIGTSTP);
  ASSERT_TRUE(StateBecomes(s.program, [](char c) { return c == 'T'; }));
  ASSERT_TRUE(s.AtShellPrompt());
  Type(s.run, "bg\r");
  ASSERT_TRUE(StateBecomes(s.program, [](char c) { return c != 'T'; }));
  kill(s.program, SIGTERM);
  // Neither stopped again for touching the terminal from the background,
  // nor still running.
  EXPECT_TRUE(StateBecomes(s.program, [](char c) { return c == 'Z' || c == 0; }))
      << "state " << ProcessState(s.program);
  EXPECT_EQ(s.StatusTold(true), "255");
  EXPECT_TRUE(SameSettings(Settings(s.run), s.run.initial));
}

// Started in the background, the program leaves the terminal alone until
// the shell brings it into the foreground; there it takes the terminal in
// raw mode as if started there, and Esc ends it without an echo.
// Nothing is typed meanwhile (a key would make a program that reads the
// terminal in the background stop there): the shell itself waits until the
// program sleeps or has stopped, and then brings it into the foreground.
TEST(Suspend, StartedInTheBackgroundTakesTheTerminalOnceInTheForeground) {
  ShellSession s;
  ASSERT_TRUE(s.Run("bash -c 'echo pid=$$.; exec " + TitlelistPath() +
                    "' & n=0; until grep -qs '^State:.[ST]' /proc/$!/status || [ $n -ge 5000 ]; "
                    "do n=$((n+1)); done; fg"))
      << s.run.screen;
  ASSERT_TRUE(WaitForScreen(s.run, StartScreenBytes())) << s.run.screen;
  EXPECT_TRUE(SettingsBecome(s.run, [&](const termios& t) {
    return !SameSettings(t, s.run.initial);
  })) << "raw mode never came";
  Type(s.run, "\x1b");
  ASSERT_TRUE(s.AtShellPrompt());
  EXPECT_EQ(s.StatusTold(), "0");
  EXPECT_TRUE(SameSettings(Settings(s.run), s.run.initial));
}

// Continued in the background, the program does not take the keys typed to
// the shell; brought back with fg, it shows its screen at once, without
// waiting for a key first.
TEST(Suspend, ContinuedInTheBackgroundThenFgShowsTheScreenAtOnce) {
  ShellSession s;
  ASSERT_TRUE(s.StartProgram()) << s.run.screen;
  termios raw = Settings(s.run);
  Type(s.run, "\x1a");
  ASSERT_TRUE(StateBecomes(s.program, [](char c) { return c == 'T'; })) << "it never stopped";
  ASSERT_TRUE(s.AtShellPrompt());
  s.run.screen.clear();
  Type(s.run, "bg\r");
  ASSERT_TRUE(s.AtShellPrompt());
  s.run.screen.clear();
  Type(s.run, "fg\r");
  ASSERT_TRUE(WaitForScreen(s.run, StartScreenBytes())) << s.run.screen;
  EXPECT_TRUE(SettingsBecome(s.run, [&](const termios& t) { return SameSettings(t, raw); }));
  Type(s.run, "\x1b");
  ASSERT_TRUE(s.AtShellPrompt());
  EXPECT_EQ(s.StatusTold(), "0");
}

// The child of `parent`, or -1.
pid_t ChildOf(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                         "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

// A stop sent to the program alone, while a script that started it waits
// for it, stops the whole job: the shell gets its terminal back, and fg
// brings back both, the program's screen shown again.
TEST(Suspend, AStopSentToTheProgramAloneStopsItsWholeJob) {
  ShellSession s;
  ASSERT_TRUE(s.Run("sh -c 'echo pid=$$.; " + TitlelistPath() + "; echo after=$?.'"))
      << s.run.screen;
  ASSERT_TRUE(WaitForScreen(s.run, StartScreenBytes()));
  const pid_t script = s.program;
  pid_t program = -1;
  ASSERT_TRUE(Eventually([&] { return (program = ChildOf(script)) > 0; }));
  s.run.screen.clear();
  kill(program, SIGTSTP);
  ASSERT_TRUE(s.AtShellPrompt()) << "the shell never got its terminal back";
  EXPECT_EQ(ProcessState(script), 'T');
  EXPECT_TRUE(SameSettings(Settings(s.run), s.run.initial));
  s.run.screen.clear();
  Type(s.run, "fg\r");
  ASSERT_TRUE(WaitForScreen(s.run, StartScreenBytes())) << s.run.screen;
  Type(s.run, "\x1b");
  EXPECT_TRUE(WaitForScreen(s.run, "after=0.")) << s.run.screen;
  s.program = program;  // for the destructor
}

TEST(Suspend, AStopThatNeverComesLeavesTheProgramInRawMode) {
  // The program leads its own session here: no shell watches over it, so the
  // system discards the stop. It must go on as before, keys and all.
  Session s;
  ASSERT_TRUE(s.AtPrompt());
  termios raw = Settings(s.run);
  kill(s.run.pid, SIGTSTP);
  ASSERT_TRUE(Eventually([&] { return !SignalPending(s.run.pid, SIGTSTP); }));
  ASSERT_TRUE(StateBecomes(s.run.pid, [](char c) { return c == 'S' || c == 'R'; }));
  EXPECT_TRUE(SettingsBecome(s.run, [&](const termios& t) { return SameSettings(t, raw); }));
  Type(s.run, "\x1b");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 0);
  EXPECT_EQ(s.run.screen, StartScreenBytes());
  EXPECT_TRUE(s.GaveTerminalBack());
}

TEST(Prompt, SignalsDoNotPostponeTheLoneEsc) {
  Session s;
  ASSERT_TRUE(s.AtPrompt());
  Type(s.run, "\x1b");
  // Continue signals, each interrupting the wait for the rest of a
  // sequence, for two seconds or until the program ends.
  bool ended_during_flood = false;
  for (int i = 0; i < 2000; ++i) {
    if (!Running(s.run)) {
      ended_during_flood = true;
      break;
    }
    kill(s.run.pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(ended_during_flood) << "the Esc waited as long as signals came";
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 0);
}

TEST(Printer, UnopenablePrinterHidesEveryLineButThePromptStillWorks) {
  Session s({}, [](const TempDir& dir) { std::filesystem::create_directory(dir / "LPT1"); });
  // The cleared screen is all that is shown, once raw mode is on.
  ASSERT_TRUE(WaitForScreen(s.run, "\x1b[H\x1b[2J"));
  Type(s.run, "q\x1b");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 0);
  EXPECT_EQ(s.run.screen, "\x1b[H\x1b[2J");
}

// What LPT1 may be. A printer that cannot be opened hides every screen line
// but leaves the prompt working; one that can shows the start screen.
struct PrinterKind {
  const char* name;
  // Makes LPT1 in `dir`; returns false to skip the case where it cannot be
  // arranged here.
  std::function<bool(const TempDir& dir)> make;
  bool opens;
};

class PrinterKindTest : public testing::TestWithParam<PrinterKind> {};

TEST_P(PrinterKindTest, OpensOnlyWhatIsSafeToPrintOn) {
  const PrinterKind& kind = GetParam();
  Session s({}, [&](const TempDir& dir) {
    if (!kind.make(dir)) GTEST_SKIP() << "cannot be arranged here";
  });
  if (IsSkipped()) return;
  ASSERT_TRUE(WaitForScreen(s.run, "\x1b[H\x1b[2J"));
  if (kind.opens) {
    EXPECT_TRUE(WaitForScreen(s.run, StartScreenBytes()));
  }
  Type(s.run, "\x1b");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 0);
  EXPECT_EQ(s.run.screen, kind.opens ? StartScreenBytes() : "\x1b[H\x1b[2J");
  // Whatever a refused link points to stays as it was: never created.
  EXPECT_FALSE(std::filesystem::exists(s.dir / "folder" / "lp0"));
  EXPECT_FALSE(std::filesystem::exists(s.dir / "missing" / "lp0"));
}

// A link to a file in a folder of its own, owned by someone else, in a
// folder with the given mode.
bool ForeignLink(const TempDir& dir, mode_t folder_mode) {
  return lpt1_kinds::DanglingLinkIntoAFolder(dir.path) && lpt1_kinds::GiveAway(dir / "LPT1") &&
         chmod(dir.path.c_str(), folder_mode) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PrinterKindTest,
    testing::Values(
        PrinterKind{"missing", [](const TempDir&) { return true; }, true},
        PrinterKind{"link_to_a_character_device",
                    [](const TempDir& d) { return lpt1_kinds::LinkTo(d.path, "/dev/null"); }, true},
        PrinterKind{"dangling_link_into_a_folder",
                    [](const TempDir& d) { return lpt1_kinds::DanglingLinkIntoAFolder(d.path); },
                    false},
        PrinterKind{
            "dangling_link_into_a_missing_folder",
            [](const TempDir& d) { return lpt1_kinds::DanglingLinkIntoAMissingFolder(d.path); },
            false},
        PrinterKind{"named_pipe_without_reader",
                    [](const TempDir& d) { return lpt1_kinds::NamedPipe(d.path); }, false},
        PrinterKind{"link_to_a_block_device",
                    [](const TempDir& d) { return lpt1_kinds::LinkToABlockDevice(d.path); }, false},
        PrinterKind{"someone_elses_link_in_a_folder_anyone_may_write",
                    [](const TempDir& d) {
                      if (!ForeignLink(d, 01777)) return false;
                      test_support::WriteFile(d / "folder" / "lp0", "");
                      std::filesystem::remove(d / "folder" / "lp0");
                      return true;
                    },
                    false},
        PrinterKind{"someone_elses_link_to_a_file_in_a_folder_only_we_write",
                    [](const TempDir& d) {
                      if (!ForeignLink(d, 0755)) return false;
                      // The target exists; the test's own check that it
                      // was never created does not apply.
                      std::filesystem::create_symlink("/dev/null", d / "folder" / "lp1");
                      std::filesystem::remove(d / "LPT1");
                      return lpt1_kinds::LinkTo(d.path, d / "folder" / "lp1") &&
                             lpt1_kinds::GiveAway(d / "LPT1");
                    },
                    true}),
    test_support::CaseName());

TEST(Printer, EarlierPrintoutsInLpt1AreKept) {
  Session s({}, [](const TempDir& dir) {
    test_support::WriteFile(dir / "LPT1", "earlier printout\r\n");
  });
  ASSERT_TRUE(s.AtPrompt());
  Type(s.run, "\x1b");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(test_support::ReadFile(s.dir / "LPT1"), "earlier printout\r\n");
}

TEST(Start, WithoutATerminalSaysSoAndTouchesNoFile) {
  Session s({.terminal = false});
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 1);
  EXPECT_NE(s.run.err.find("no terminal"), std::string::npos) << s.run.err;
  EXPECT_FALSE(std::filesystem::exists(s.dir / "LPT1"));
}

TEST(Start, AnswerThatCannotBeWrittenEndsWith1) {
  for (const char* arg : {"--help", "--version"}) {
    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    Session s({.args = {arg}, .stdout_fd = full});
    ASSERT_TRUE(WaitForExit(s.run));
    close(full);
    EXPECT_EQ(s.run.status, 1) << arg;
  }
}

TEST(Start, HelpAndVersionAnswerAndEnd) {
  for (const char* arg : {"--help", "-h", "--version"}) {
    Session s({.args = {arg}});
    ASSERT_TRUE(WaitForExit(s.run));
    EXPECT_EQ(s.run.status, 0) << arg;
    EXPECT_NE(s.run.screen.find("titlelist"), std::string::npos) << arg;
    EXPECT_EQ(s.run.screen.find("\x1b[2J"), std::string::npos) << arg;
    EXPECT_FALSE(std::filesystem::exists(s.dir / "LPT1")) << arg;
    if (std::string(arg) != "--version") {
      // Where to turn next, and the two ways to print on an ordinary
      // printer.
      for (const char* told :
           {"zkt check", "man titlelist", "titlelist-lp", "zkt pdf", "--printer-fd N"}) {
        EXPECT_NE(s.run.screen.find(told), std::string::npos) << arg << ": " << told;
      }
    }
  }
}

TEST(Start, OtherArgumentsAreIgnored) {
  Session s({.args = {"--print", "x"}});
  ASSERT_TRUE(s.AtPrompt());
  Type(s.run, "\x1b");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 0);
}

}  // namespace
