// The printer handed over as an open descriptor (--printer-fd), as a program
// that passes the printout on to a print queue starts titlelist: the
// printout goes there, LPT1 in the folder is never looked at, and a
// descriptor that cannot be the printer is the printer's open that failed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/list_fixture.h"
#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace pty_harness;
using test_support::PrintTo;
using test_support::TempDir;

// Descriptors of the test's own, closed when the test ends.
struct Descriptors {
  int fds[2] = {-1, -1};
  ~Descriptors() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
};

// Someone else's named pipe named LPT1 is in the folder: a program that
// opened the name would find no reader and print nothing, or, with a reader,
// hand the printout to whoever reads it.
TEST(HandedPrinter, PrintsOntoTheDescriptorAndLeavesLpt1Alone) {
  TempDir dir;
  test_support::CopyExamples(dir.path);
  ASSERT_EQ(mkfifo((dir / "LPT1").c_str(), 0666), 0);
  Descriptors pipe_ends;
  ASSERT_EQ(pipe2(pipe_ends.fds, O_CLOEXEC), 0);

  PtyRun run;
  Options options;
  options.cwd = dir.path.string();
  options.args = {"--printer-fd", "3"};
  options.handed = {{3, pipe_ends.fds[1]}};
  Start(run, TitlelistPath(), options);
  close(pipe_ends.fds[1]);
  pipe_ends.fds[1] = -1;
  ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << run.err;
  Type(run, "\r");
  const std::string printout = list_fixture::ReadPrinter(pipe_ends.fds[0]);
  ASSERT_TRUE(WaitForExit(run));

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(printout, test_support::ReadFile(test_support::ExamplesDir() / "expected-printout"));
  EXPECT_TRUE(fs::is_fifo(dir / "LPT1"));
}

// A file handed over collects the printout where its descriptor stands.
TEST(HandedPrinter, PrintsIntoAFile) {
  TempDir dir;
  test_support::CopyExamples(dir.path);
  const fs::path printout = dir / "printout";
  Descriptors file;
  file.fds[0] = open(printout.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file.fds[0], 0);

  PtyRun run;
  Options options;
  options.cwd = dir.path.string();
  options.args = {"--printer-fd=5"};
  options.handed = {{5, file.fds[0]}};
  Start(run, TitlelistPath(), options);
  ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << run.err;
  Type(run, "\r");
  ASSERT_TRUE(WaitForExit(run));

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(test_support::ReadFile(printout),
            test_support::ReadFile(test_support::ExamplesDir() / "expected-printout"));
  EXPECT_FALSE(fs::exists(dir / "LPT1"));
}

struct Refused {
  const char* name;
  // Opens what is handed over as descriptor 4 into `fd`; -1 hands nothing.
  std::function<int(const TempDir& dir)> open;
  const char* fd;      // the number given with --printer-fd
  const char* reason;  // as the report gives it
};

class RefusedDescriptorTest : public testing::TestWithParam<Refused> {};

// Told at once, as a printer that could not be opened is; the prompt still
// works, nothing is printed, and LPT1 is not made in its place.
TEST_P(RefusedDescriptorTest, IsThePrintersOpenThatFailed) {
  TempDir dir;
  test_support::CopyExamples(dir.path);
  Descriptors handed;
  handed.fds[0] = GetParam().open(dir);

  PtyRun run;
  Options options;
  options.cwd = dir.path.string();
  options.args = {"--printer-fd", GetParam().fd};
  if (handed.fds[0] >= 0) options.handed = {{4, handed.fds[0]}};
  Start(run, TitlelistPath(), options);
  ASSERT_TRUE(WaitForScreen(run, "\x1b[H\x1b[2J"));
  Type(run, "\r");
  ASSERT_TRUE(WaitForExit(run));

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, "\x1b[H\x1b[2J");
  EXPECT_EQ(run.err, std::string("titlelist: the printer's descriptor ") + GetParam().fd +
                         " could not be used (" + GetParam().reason +
                         "), so nothing can be printed. Esc ends the program.\n");
  EXPECT_FALSE(fs::exists(dir / "LPT1"));
}

int ReadEndOfAPipe(const TempDir&) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  close(fds[1]);
  return fds[0];
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedDescriptorTest,
                         testing::Values(Refused{"not_open", [](const TempDir&) { return -1; }, "7",
                                                 "no file or pipe is open on it"},
                                         Refused{"read_end_of_a_pipe", ReadEndOfAPipe, "4",
                                                 "it is open for reading only"},
                                         Refused{"file_open_for_reading",
                                                 [](const TempDir& d) {
                                                   return open((d / "NAME.ZKT").c_str(),
                                                               O_RDONLY | O_CLOEXEC);
                                                 },
                                                 "4", "it is open for reading only"},
                                         Refused{"folder",
                                                 [](const TempDir& d) {
                                                   return open(d.path.c_str(),
                                                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                                                 },
                                                 "4", "it is neither a file nor a pipe"},
                                         // Standard input is the terminal.
                                         Refused{"terminal", [](const TempDir&) { return -1; }, "0",
                                                 "it is neither a file nor a pipe"}),
                         test_support::CaseName());

// A mistake in the call ends the program before it shows or touches anything.
TEST(HandedPrinter, AMistakenNumberEndsWith2) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--printer-fd"},
                                             {"--printer-fd", "x"},
                                             {"--printer-fd", "-1"},
                                             {"--printer-fd=3x"},
                                             {"--printer-fd="},
                                             {"--printer-fd", "99999999999"}}) {
    TempDir dir;
    PtyRun run;
    Options options;
    options.cwd = dir.path.string();
    options.args = args;
    Start(run, TitlelistPath(), options);
    ASSERT_TRUE(WaitForExit(run)) << args.back();
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_EQ(run.screen, "") << args.back();
    EXPECT_NE(run.err.find("--printer-fd needs the number of an open descriptor"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "LPT1")) << args.back();
  }
}

}  // namespace
