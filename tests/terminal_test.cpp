// The program at a real terminal: start screen, the keys at the prompt, the
// ways out, and the terminal settings it gives back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace {

using namespace pty_harness;
using test_support::TempDir;

// Starts the program in an empty folder and waits for its start screen.
struct Session {
  TempDir dir;
  PtyRun run;

  explicit Session(std::vector<std::string> args = {}) {
    Options options;
    options.cwd = dir.path.string();
    options.args = std::move(args);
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

void PrintTo(const IgnoredKey& key, std::ostream* os) {
  *os << key.name;
}

class IgnoredKeyTest : public testing::TestWithParam<IgnoredKey> {};

TEST_P(IgnoredKeyTest, ChangesNothingAndTheNextEscStillDecides) {
  Session s;
  ASSERT_TRUE(s.AtPrompt());
  Type(s.run, GetParam().bytes);
  Settle(s.run);
  EXPECT_EQ(s.run.screen, StartScreenBytes());
  ASSERT_TRUE(Running(s.run)) << "the program ended on " << GetParam().name;
  Type(s.run, "\x1b");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 0);
  EXPECT_EQ(s.run.screen, StartScreenBytes());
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
    [](const auto& info) { return std::string(info.param.name); });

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

TEST(Prompt, BreakKeySentByKillActsLikeTheKey) {
  Session s;
  ASSERT_TRUE(s.AtPrompt());
  kill(s.run.pid, SIGQUIT);
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 255);
  EXPECT_EQ(s.run.screen, StartScreenBytes() + "^C\r\n");
}

struct EndingSignal {
  const char* name;
  int sig;
};

void PrintTo(const EndingSignal& s, std::ostream* os) {
  *os << s.name;
}

class EndingSignalTest : public testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignalTest, EndsWith255WithoutCaretCAndGivesTheTerminalBack) {
  Session s;
  ASSERT_TRUE(s.AtPrompt());
  kill(s.run.pid, GetParam().sig);
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 255);
  EXPECT_EQ(s.run.screen, StartScreenBytes());
  EXPECT_TRUE(s.GaveTerminalBack());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest,
                         testing::Values(EndingSignal{"sigint", SIGINT},
                                         EndingSignal{"sigterm", SIGTERM},
                                         EndingSignal{"sighup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Prompt, ClosedTerminalEndsTheWaitWith255) {
  Session s;
  ASSERT_TRUE(s.AtPrompt());
  HangUp(s.run);
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 255);
}

// Polls the terminal settings until `want` holds, for at most five seconds.
template <typename Pred>
bool SettingsBecome(PtyRun& run, Pred want) {
  for (int i = 0; i < 500; ++i) {
    if (want(Settings(run))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(Prompt, SuspendedProgramGivesTheTerminalBackAndTakesItAgainOnContinue) {
  Session s;
  ASSERT_TRUE(s.AtPrompt());
  termios raw = Settings(s.run);
  kill(s.run.pid, SIGTSTP);
  EXPECT_TRUE(
      SettingsBecome(s.run, [&](const termios& t) { return SameSettings(t, s.run.initial); }));
  kill(s.run.pid, SIGCONT);
  EXPECT_TRUE(SettingsBecome(s.run, [&](const termios& t) { return SameSettings(t, raw); }));
  Type(s.run, "\x1b");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 0);
  EXPECT_TRUE(s.GaveTerminalBack());
}

TEST(Printer, UnopenablePrinterHidesEveryLineButThePromptStillWorks) {
  TempDir dir;
  std::filesystem::create_directory(dir / "LPT1");
  PtyRun run;
  Options options;
  options.cwd = dir.path.string();
  Start(run, TitlelistPath(), options);
  Settle(run, std::chrono::milliseconds(500));
  Type(run, "q\x1b");
  ASSERT_TRUE(WaitForExit(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, "\x1b[H\x1b[2J");
}

TEST(Printer, EarlierPrintoutsInLpt1AreKept) {
  TempDir dir;
  test_support::WriteFile(dir / "LPT1", "earlier printout\r\n");
  PtyRun run;
  Options options;
  options.cwd = dir.path.string();
  Start(run, TitlelistPath(), options);
  ASSERT_TRUE(WaitForScreen(run, StartScreenBytes()));
  Type(run, "\x1b");
  ASSERT_TRUE(WaitForExit(run));
  EXPECT_EQ(test_support::ReadFile(dir / "LPT1"), "earlier printout\r\n");
}

TEST(Start, WithoutATerminalSaysSoAndTouchesNoFile) {
  TempDir dir;
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err[1], 2);
    close(err[0]);
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    execl(TitlelistPath().c_str(), "titlelist", nullptr);
    _exit(127);
  }
  close(err[1]);
  std::string message;
  char buf[256];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) message.append(buf, static_cast<size_t>(n));
  close(err[0]);
  int status;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(message.find("no terminal"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(dir / "LPT1"));
}

TEST(Start, HelpAndVersionAnswerAndEnd) {
  for (const char* arg : {"--help", "--version"}) {
    Session s({arg});
    ASSERT_TRUE(WaitForExit(s.run));
    EXPECT_EQ(s.run.status, 0) << arg;
    EXPECT_NE(s.run.screen.find("titlelist"), std::string::npos) << arg;
    EXPECT_EQ(s.run.screen.find("\x1b[2J"), std::string::npos) << arg;
    EXPECT_FALSE(std::filesystem::exists(s.dir / "LPT1")) << arg;
  }
}

TEST(Start, OtherArgumentsAreIgnored) {
  Session s({"--print", "x"});
  ASSERT_TRUE(s.AtPrompt());
  Type(s.run, "\x1b");
  ASSERT_TRUE(WaitForExit(s.run));
  EXPECT_EQ(s.run.status, 0);
}

}  // namespace
