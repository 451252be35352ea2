// The whole job at a real terminal: Enter loads the four reference files from
// the current folder and prints the title list into LPT1.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tables/reference_record.h"
#include "tests/list_fixture.h"
#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace {

using namespace pty_harness;
using namespace list_fixture;
using tables::TableSpec;
using test_support::ReadFile;
using test_support::TempDir;

struct Record {
  uint16_t key;
  std::string text;  // CP437
};

// Keys that fill the rest of a table, so that records the test did not ask
// for match nothing (zeroed records would all carry key 0).
constexpr uint16_t kTitleFiller = 0xFFFE;
constexpr uint16_t kLookupFiller = 0xFFFF;

void WriteTable(const TempDir& dir, const TableSpec& spec, const std::vector<Record>& records,
                uint16_t filler) {
  std::string bytes(spec.table_size(), '\0');
  for (size_t n = 0; n < tables::kTableRoom; ++n) {
    const Record fill{filler, ""};
    const Record& r = n < records.size() ? records[n] : fill;
    tables::EncodeRecord(reinterpret_cast<uint8_t*>(bytes.data()) + n * spec.record_size(),
                         spec.capacity, r.key, r.text);
  }
  test_support::WriteFile(dir / spec.file_name, bytes);
}

struct Data {
  std::vector<Record> kennung, name, brs, valoren;
};

void WriteData(const TempDir& dir, const Data& d) {
  WriteTable(dir, tables::kKennungSpec, d.kennung, kLookupFiller);
  WriteTable(dir, tables::kNameSpec, d.name, kTitleFiller);
  WriteTable(dir, tables::kBrsSpec, d.brs, kLookupFiller);
  WriteTable(dir, tables::kValorenSpec, d.valoren, kLookupFiller);
}

// Starts the program in `dir`, presses Enter at the prompt and waits for the end.
void RunList(PtyRun& run, const TempDir& dir) {
  StartAndPressEnter(run, dir);
  ASSERT_TRUE(WaitForExit(run));
}

TEST(ListRun, PrintsOneNumberedLinePerCompleteTitle) {
  TempDir dir;
  Data d;
  d.name = {{10, "Nestl\x82 N"},             // 1: complete
            {20, "Roche GS"},                // 2: no security number: skipped
            {30, "Z\x81rcher KB"},           // 3: complete, identifier twice: first wins
            {10, "Nestl\x82 N (2. Linie)"},  // 4: same key as title 1: its own line
            {40, ""}};                       // 5: empty title text
  d.kennung = {{30, "ZKB"}, {10, "NESN"}, {20, "ROG"}, {30, "ZKB2"}, {40, "LEER"}};
  d.valoren = {{10, "388633"}, {30, "123456"}, {40, ""}};
  d.brs = {{20, "Basel"}, {40, "Bern"}, {30, "Z\x81rich"}, {10, "Z\x81rich"}};
  WriteData(dir, d);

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
  Data d;
  d.name.assign(1361, {kTitleFiller, ""});
  d.name[1359] = {1, "Titel 1360"};
  d.name[1360] = {1, "Titel 1361"};
  d.kennung.assign(1361, {kLookupFiller, ""});
  d.valoren.assign(1361, {kLookupFiller, ""});
  d.brs.assign(1361, {kLookupFiller, ""});
  d.kennung[1359] = {1, "K"};  // found at record 1360
  d.valoren[1359] = {1, "V"};
  d.brs[1359] = {1, "B"};
  d.name[0] = {2, "Titel 1"};
  d.kennung[0] = {2, "K"};
  d.valoren[0] = {2, "V"};
  d.brs[1360] = {2, "B"};  // only at record 1361: title 1 is not printed
  WriteData(dir, d);

  PtyRun run;
  RunList(run, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "LPT1"), "\x0F   1 = K = Titel 1360 = V = B\r\n");
}

TEST(ListRun, NoCompleteTitlePrintsNothingAtAll) {
  TempDir dir;
  Data d;
  d.name = {{1, "A"}, {2, "B"}};
  d.kennung = {{1, "K"}, {2, "K"}};
  d.valoren = {{1, "V"}};
  d.brs = {{2, "B"}};
  WriteData(dir, d);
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
  Data d;
  d.name = {{5, "Titel"}};
  d.kennung = {{5, "K"}};
  d.valoren = {{5, "V"}};
  d.brs = {{5, "B"}};
  WriteData(dir, d);
  for (const char* name : {"KENNUNG.ZKT", "NAME.ZKT", "BRS.ZKT", "VALOREN.ZKT"}) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::filesystem::rename(dir / name, dir / lower);
  }
  PtyRun run;
  RunList(run, dir);
  EXPECT_EQ(ReadFile(dir / "LPT1"), "\x0F   1 = K = Titel = V = B\r\n");
}

struct FailedLoad {
  const char* name;
  const char* file;
  std::string last_line;  // the loading message of the file that failed
};

void PrintTo(const FailedLoad& f, std::ostream* os) {
  *os << f.name;
}

class FailedLoadTest : public testing::TestWithParam<FailedLoad> {};

TEST_P(FailedLoadTest, LeavesItsMessageLastAndPrintsNothing) {
  TempDir dir;
  Data d;
  d.name = {{5, "Titel"}};
  d.kennung = {{5, "K"}};
  d.valoren = {{5, "V"}};
  d.brs = {{5, "B"}};
  WriteData(dir, d);
  std::filesystem::remove(dir / GetParam().file);
  if (std::string(GetParam().name).find("directory") != std::string::npos) {
    std::filesystem::create_directory(dir / GetParam().file);
  }
  PtyRun run;
  RunList(run, dir);
  EXPECT_EQ(run.status, 0);
  std::string screen = run.screen.substr(StartScreenBytes().size());
  EXPECT_EQ(screen, kLoadingLines.substr(
                        0, kLoadingLines.find(GetParam().last_line) + GetParam().last_line.size()));
  EXPECT_EQ(ReadFile(dir / "LPT1"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailedLoadTest,
    testing::Values(FailedLoad{"kennung_missing", "KENNUNG.ZKT", "Laden der Kennungen...\r\n"},
                    FailedLoad{"brs_missing", "BRS.ZKT", "Laden der Börsenplätze...\r\n"},
                    FailedLoad{"valoren_directory", "VALOREN.ZKT",
                               "Laden der Wertpapierkennummern...\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListRun, PrinterThatFailsDropsEveryLineAndTheRunStillEndsWithZero) {
  TempDir dir;
  Data d;
  d.name = {{5, "Titel"}, {6, "Zweiter"}};
  d.kennung = {{5, "K"}, {6, "K"}};
  d.valoren = {{5, "V"}, {6, "V"}};
  d.brs = {{5, "B"}, {6, "B"}};
  WriteData(dir, d);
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

void PrintTo(const HeldUpBreak& b, std::ostream* os) {
  *os << b.name;
}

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
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListRun, ExampleDataPrintsTheCheckedPrintout) {
  TempDir dir;
  for (const char* name : {"KENNUNG.ZKT", "NAME.ZKT", "BRS.ZKT", "VALOREN.ZKT"}) {
    std::filesystem::copy_file(test_support::ExamplesDir() / name, dir / name);
  }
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
