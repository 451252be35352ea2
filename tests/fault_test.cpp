// The program against devices and files that misbehave: a printer that goes
// away in the middle of the list or takes its time, signals while a printout
// is held up, and reference files that are missing or not what their names
// promise. Every case must end as documented, in bounded time, with the
// terminal given back.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tables/reference_record.h"
#include "tests/list_fixture.h"
#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace {

using namespace pty_harness;
using namespace list_fixture;
using test_support::ReadFile;
using test_support::TempDir;

// The printout of the full list on a printer that works: LPT1 a plain file.
const std::string& WorkingPrintout() {
  static const std::string printout = [] {
    TempDir dir;
    WriteFullList(dir);
    PtyRun run;
    StartAndPressEnter(run, dir);
    WaitForExit(run);
    return ReadFile(dir / "LPT1");
  }();
  return printout;
}

TEST(Printer, ReaderGoingAwayMidListEndsThePrintoutButNotTheRun) {
  ASSERT_EQ(WorkingPrintout().size(), kPrintoutSize);
  PipedPrintout p;
  ASSERT_NO_FATAL_FAILURE(p.Start());
  PtyRun& run = p.run;
  // The reader takes 150 lines and leaves; more than a pipe holds is still
  // to come, so the program's next write fails.
  std::string printed = ReadPrinter(p.reader, 150 * kLineSize);
  p.CloseReader();
  ASSERT_TRUE(WaitForExit(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(printed, WorkingPrintout().substr(0, 150 * kLineSize));
  EXPECT_EQ(run.screen, StartScreenBytes() + kLoadingLines + kPrintingLine);
  EXPECT_TRUE(SameSettings(Settings(run), run.initial));
}

TEST(Printer, SlowReaderGetsEveryLine) {
  PipedPrintout p;
  ASSERT_NO_FATAL_FAILURE(p.Start());
  PtyRun& run = p.run;
  std::string printed = ReadPrinter(p.reader, SIZE_MAX, 8192, std::chrono::milliseconds(20));
  p.CloseReader();
  ASSERT_TRUE(WaitForExit(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(printed, WorkingPrintout());
  EXPECT_EQ(run.screen, StartScreenBytes() + kLoadingLines + kPrintingLine);
  EXPECT_TRUE(SameSettings(Settings(run), run.initial));
}

// Ways the program is told to end while it waits for the printer.
struct Ending {
  const char* name;
  int signal;  // sent to the program; 0: the terminal's far side is closed
};

using test_support::PrintTo;

class EndingDuringPrintoutTest : public testing::TestWithParam<Ending> {};

TEST_P(EndingDuringPrintoutTest, EndsAtOnceWith255AndGivesTheTerminalBack) {
  PipedPrintout p;
  ASSERT_NO_FATAL_FAILURE(p.Start());
  PtyRun& run = p.run;
  ASSERT_TRUE(WaitForScreen(run, kPrintingLine));
  ASSERT_TRUE(WaitUntilPipeFull(p.reader));
  Settle(run, std::chrono::milliseconds(50));
  if (GetParam().signal != 0) {
    kill(run.pid, GetParam().signal);
  } else {
    HangUp(run);
  }
  // Nobody reads the printer: only an immediate end gets past this.
  ASSERT_TRUE(WaitForExit(run, std::chrono::seconds(3)));
  p.CloseReader();
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.screen, StartScreenBytes() + kLoadingLines + kPrintingLine);
  // A terminal that was closed has no settings left to give back.
  if (GetParam().signal != 0) {
    EXPECT_TRUE(SameSettings(Settings(run), run.initial));
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingDuringPrintoutTest,
                         testing::Values(Ending{"sigterm", SIGTERM}, Ending{"sighup", SIGHUP},
                                         Ending{"terminal_closed", 0}),
                         test_support::CaseName());

// A regular file that says it is larger than what it gives when read: the
// kernel's attribute files report a size of a whole page and hold a few
// bytes. Reading one is what a reference file that shrinks between the size
// query and the read looks like to the program.
constexpr const char* kFileReadingShort = "/sys/devices/system/cpu/online";

bool ReadsShort(const char* path) {
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return st.st_size >= 128 && ReadFile(path).size() < static_cast<size_t>(st.st_size);
}

// A reference file that cannot be loaded: missing, or something else in its
// place.
struct FailedLoad {
  const char* name;
  const char* file;
  // Puts it in place of the file; false where that cannot be arranged here.
  bool (*make)(const std::filesystem::path& file);
  std::string last_line;  // its loading message, as shown
};

bool Missing(const std::filesystem::path&) {
  return true;
}

bool Folder(const std::filesystem::path& file) {
  return std::filesystem::create_directory(file);
}

// No writer will ever come: opening it for reading must not wait for one.
bool NamedPipe(const std::filesystem::path& file) {
  return mkfifo(file.c_str(), 0644) == 0;
}

bool LinkToAFileReadingShort(const std::filesystem::path& file) {
  if (!ReadsShort(kFileReadingShort)) return false;
  std::filesystem::create_symlink(kFileReadingShort, file);
  return true;
}

class FailedLoadTest : public testing::TestWithParam<FailedLoad> {};

TEST_P(FailedLoadTest, FailsWithoutBlockingLeavesItsMessageLastAndPrintsNothing) {
  const FailedLoad& f = GetParam();
  TempDir dir;
  WriteFullList(dir);
  std::filesystem::remove(dir / f.file);
  if (!f.make(dir / f.file)) GTEST_SKIP() << "cannot be arranged here";
  PtyRun run;
  StartAndPressEnter(run, dir);
  ASSERT_TRUE(WaitForExit(run));
  EXPECT_EQ(run.status, 0);
  size_t end = kLoadingLines.find(f.last_line) + f.last_line.size();
  EXPECT_EQ(run.screen, StartScreenBytes() + kLoadingLines.substr(0, end));
  EXPECT_EQ(ReadFile(dir / "LPT1"), "");
  EXPECT_TRUE(SameSettings(Settings(run), run.initial));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailedLoadTest,
    testing::Values(
        FailedLoad{"kennung_missing", "KENNUNG.ZKT", Missing, "Laden der Kennungen...\r\n"},
        FailedLoad{"brs_missing", "BRS.ZKT", Missing, "Laden der Börsenplätze...\r\n"},
        FailedLoad{"valoren_folder", "VALOREN.ZKT", Folder,
                   "Laden der Wertpapierkennummern...\r\n"},
        FailedLoad{"kennung_named_pipe", "KENNUNG.ZKT", NamedPipe, "Laden der Kennungen...\r\n"},
        FailedLoad{"brs_named_pipe", "BRS.ZKT", NamedPipe, "Laden der Börsenplätze...\r\n"},
        FailedLoad{"name_reads_short", "NAME.ZKT", LinkToAFileReadingShort,
                   "Laden der Titelnamen...\r\n"},
        FailedLoad{"valoren_reads_short", "VALOREN.ZKT", LinkToAFileReadingShort,
                   "Laden der Wertpapierkennummern...\r\n"}),
    test_support::CaseName());

}  // namespace
