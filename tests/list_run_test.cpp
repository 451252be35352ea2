// The whole job at a real terminal: Enter loads the four reference files from
// the current folder and prints the title list into LPT1.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/list_fixture.h"
#include "tests/pty_harness.h"
#include "tests/table_builder.h"
#include "tests/test_support.h"

namespace {

using namespace pty_harness;
using namespace list_fixture;
using table_builder::TableSet;
using test_support::ReadFile;
using test_support::TempDir;

// Starts the program in `dir`, presses Enter at the prompt and waits for the end.
void RunList(PtyRun& run, const TempDir& dir) {
  StartAndPressEnter(run, dir);
  ASSERT_TRUE(WaitForExit(run));
}

TEST(ListRun, PrintsOneNumberedLinePerCompleteTitle) {
  TempDir dir;
  TableSet t;
  t.name.Put({{10, "Nestl\x82 N"},             // 1: complete
              {20, "Roche GS"},                // 2: no security number: skipped
              {30, "Z\x81rcher KB"},           // 3: complete, identifier twice: first wins
              {10, "Nestl\x82 N (2. Linie)"},  // 4: same key as title 1: its own line
              {40, ""}});                      // 5: empty title text
  t.kennung.Put({{30, "ZKB"}, {10, "NESN"}, {20, "ROG"}, {30, "ZKB2"}, {40, "LEER"}});
  t.valoren.Put({{10, "388633"}, {30, "123456"}, {40, ""}});  // six places at most
  t.brs.Put({{20, "Basel"}, {40, "Bern"}, {30, "Z\x81rich"}, {10, "Z\x81rich"}});
  t.Write(dir.path);

  PtyRun run;
  RunList(run, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, StartScreenBytes() + kLoadingLines + "Drucken...\r\n");
  EXPECT_EQ(ReadFile(dir / "LPT1"),
            "\x0F   1 = NESN = Nestl\x82 N = 388633 = Z\x81rich\r\n"
            "\x0F   2 = ZKB = Z\x81rcher KB = 123456 = Z\x81rich\r\n"
            "\x0F   3 = NESN = Nestl\x82 N (2. Linie) = 388633 = Z\x81rich\r\n"
            "\x0F   4 = LEER =  =  = Bern\r\n");
  EXPECT_TRUE(SameSettings(Settings(run), run.initial));
}

TEST(ListRun, OnlyTheFirst1360RecordsOfEachTableTakePart) {
  TempDir dir;
  TableSet t;
  t.name.Put(1360, 1, "Titel 1360");
  t.name.Put(1361, 1, "Titel 1361");
  t.kennung.Put(1360, 1, "K");  // found at record 1360
  t.valoren.Put(1360, 1, "V");
  t.brs.Put(1360, 1, "B");
  t.name.Put(1, 2, "Titel 1");
  t.kennung.Put(1, 2, "K");
  t.valoren.Put(1, 2, "V");
  t.brs.Put(1361, 2, "B");  // only at record 1361: title 1 is not printed
  t.Write(dir.path);

  PtyRun run;
  RunList(run, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "LPT1"), "\x0F   1 = K = Titel 1360 = V = B\r\n");
}

TEST(ListRun, NoCompleteTitlePrintsNothingAtAll) {
  TempDir dir;
  TableSet t;
  t.name.Put({{1, "A"}, {2, "B"}});
  t.kennung.Put({{1, "K"}, {2, "K"}});
  t.valoren.Put({{1, "V"}});
  t.brs.Put({{2, "B"}});
  t.Write(dir.path);
  PtyRun run;
  RunList(run, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, StartScreenBytes() + kLoadingLines + "Drucken...\r\n");
  EXPECT_EQ(ReadFile(dir / "LPT1"), "");
}

TEST(ListRun, EmptyFilesLeaveZeroRecordsThatAllMatchOnKeyZero) {
  TempDir dir;
  for (const char* name : {"KENNUNG.ZKT", "NAME.ZKT", "BRS.ZKT", "VALOREN.ZKT"}) {
    test_support::WriteFile(dir / name, "");
  }
  PtyRun run;
  RunList(run, dir);
  EXPECT_EQ(run.status, 0);
  std::string printed = ReadFile(dir / "LPT1");
  ASSERT_EQ(printed.size(), 1360u * 19);
  EXPECT_EQ(printed.substr(0, 19), "\x0F   1 =  =  =  = \r\n");
  EXPECT_EQ(printed.substr(1359 * 19),
            "\x0F"
            "1360 =  =  =  = \r\n");
}

TEST(ListRun, LowerCaseFileNamesAreFound) {
  TempDir dir;
  TableSet t;
  t.name.Put(1, 5, "Titel");
  t.kennung.Put(1, 5, "K");
  t.valoren.Put(1, 5, "V");
  t.brs.Put(1, 5, "B");
  t.Write(dir.path);
  for (const char* name : {"KENNUNG.ZKT", "NAME.ZKT", "BRS.ZKT", "VALOREN.ZKT"}) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::filesystem::rename(dir / name, dir / lower);
  }
  PtyRun run;
  RunList(run, dir);
  EXPECT_EQ(ReadFile(dir / "LPT1"), "\x0F   1 = K = Titel = V = B\r\n");
}

TEST(ListRun, PrinterThatFailsDropsEveryLineAndTheRunStillEndsWithZero) {
  TempDir dir;
  TableSet t;
  t.name.Put({{5, "Titel"}, {6, "Zweiter"}});
  t.kennung.Put({{5, "K"}, {6, "K"}});
  t.valoren.Put({{5, "V"}, {6, "V"}});
  t.brs.Put({{5, "B"}, {6, "B"}});
  t.Write(dir.path);
  std::filesystem::create_symlink("/dev/full", dir / "LPT1");
  PtyRun run;
  RunList(run, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, StartScreenBytes() + kLoadingLines + "Drucken...\r\n");
}

TEST(ListRun, CtrlBackslashDuringThePrintoutLetsItFinishThenBreaksOff) {
  PipedPrintout p;
  ASSERT_NO_FATAL_FAILURE(p.Start());
  PtyRun& run = p.run;
  // The printout waits for the pipe to be read; the break comes now. It is
  // sent as the signal the key raises: a typed key reaches the program
  // through the terminal's own queue, possibly only after we start reading.
  ASSERT_TRUE(WaitUntilPipeFull(p.reader));
  kill(run.pid, SIGQUIT);
  std::string printed = ReadPrinter(p.reader);
  p.CloseReader();
  ASSERT_TRUE(WaitForExit(run));
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.screen, StartScreenBytes() + kLoadingLines + "Drucken...\r\n^C\r\n");
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1360);
  EXPECT_TRUE(SameSettings(Settings(run), run.initial));
}

// Ctrl-C while the printout is held up by the reader ends the program at
// once; a Ctrl-Break (Ctrl-\\) noted before it still shows its "^C" then.
struct HeldUpBreak {
  const char* name;
  std::string keys;
  std::string shown;  // after "Drucken..."
};

using test_support::PrintTo;

class HeldUpBreakTest : public testing::TestWithParam<HeldUpBreak> {};

TEST_P(HeldUpBreakTest, EndsAtOnceWith255) {
  PipedPrintout p;
  ASSERT_NO_FATAL_FAILURE(p.Start());
  PtyRun& run = p.run;
  ASSERT_TRUE(WaitUntilPipeFull(p.reader));
  Type(run, GetParam().keys);  // nobody reads the pipe: the program waits in a write
  ASSERT_TRUE(WaitForExit(run));
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.screen, StartScreenBytes() + kLoadingLines + "Drucken...\r\n" + GetParam().shown);
  EXPECT_TRUE(SameSettings(Settings(run), run.initial));
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldUpBreakTest,
                         testing::Values(HeldUpBreak{"ctrl_c", "\x03", ""},
                                         HeldUpBreak{"ctrl_backslash_then_ctrl_c", "\x1c\x03",
                                                     "^C\r\n"}),
                         test_support::CaseName());

TEST(ListRun, ExampleDataPrintsTheCheckedPrintout) {
  TempDir dir;
  test_support::CopyExamples(dir.path);
  PtyRun run;
  RunList(run, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, StartScreenBytes() + kLoadingLines + "Drucken...\r\n");
  std::string printed = ReadFile(dir / "LPT1");
  // The printout checked line by line against the data set's documented
  // cases when it was recorded.
  EXPECT_EQ(printed, ReadFile(test_support::ExamplesDir() / "expected-printout"));
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1351);
  EXPECT_EQ(printed.substr(printed.rfind('\x0F')),
            "\x0F"
            "1351 = ZRVL = ZKB Inhaber = 704886 = Z\x81rich\r\n");
}

}  // namespace
