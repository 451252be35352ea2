// zkt dump and zkt make on real files: the record bytes make writes, what
// dump shows of them, the round trip between the two, make's refusals, and
// the command line's own errors.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tables/reference_record.h"
#include "tests/table_builder.h"
#include "tests/test_support.h"
#include "tests/zkt_runner.h"

namespace {

using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;
using zkt_test::RunZkt;
using zkt_test::ZktRun;

// Only text ended by a newline becomes a line: "a\nb" gives just "a", and an empty text gives no
// lines. DumpMarksTest relies on this when it expects exactly one header line plus one line per
// record.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Lists everything in the folder, hidden files included, in no particular order. That is what lets
// the failure tests notice a temporary file left beside the target as well as the target itself.
std::vector<std::string> Entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

struct TableCase {
  const tables::TableSpec* spec;
  const char* out_name;  // any case tells the table
};

// googletest finds this by argument-dependent lookup and prints the table's name for a failing
// parameter, instead of the bytes of the struct.
void PrintTo(const TableCase& c, std::ostream* os) {
  *os << c.spec->name;
}

class RoundTripTest : public testing::TestWithParam<TableCase> {};

TEST_P(RoundTripTest, MakeWritesTheRecordsDumpShowsThemAndItsCsvMakesTheSameFile) {
  const tables::TableSpec& spec = *GetParam().spec;
  const size_t c = spec.capacity;
  TempDir dir;
  std::string e_acute;
  // Capacity counts code page 437 characters, not UTF-8 bytes. "é" takes two bytes in UTF-8 but
  // one, 0x82, in the file, so for KENNUNG with capacity 4 the input text is 8 bytes long and must
  // still fit.
  for (size_t i = 0; i < c; ++i) e_acute += "é";
  // key, text as given (UTF-8, CSV-quoted where needed), text in CP437.
  struct Row {
    uint16_t key;
    std::string csv_text, utf8, cp437;
  };
  // The keys take in both ends of the 16-bit range, and 256 would turn into 1 if its two bytes
  // were swapped. They are unsorted, so records must keep the order of the input. The short texts
  // stay within 4 characters to fit KENNUNG, the smallest table here. csv_text has quotes only
  // where dump writes them too, because it is also compared with dump's output.
  const std::vector<Row> rows = {
      {0, "", "", ""},
      {65535, e_acute, e_acute, std::string(c, '\x82')},  // exactly the capacity
      {256, "\"A,\"\"B\"", "A,\"B", "A,\"B"},
      {4711, "Zü", "Zü", "Z\x81"},
      {1, "ß½╬", "ß½╬", "\xE1\xAB\xCE"},
  };
  std::string csv;
  table_builder::Table expected(spec, rows.size());
  // Records are numbered from 1, as in dump's output, hence rows[n - 1].
  for (size_t n = 1; n <= rows.size(); ++n) {
    // This input has CR LF line ends and no header line. The later run feeds make LF line ends and
    // a header, so both forms are covered.
    csv += std::to_string(rows[n - 1].key) + "," + rows[n - 1].csv_text + "\r\n";
    expected.Put(n, rows[n - 1].key, rows[n - 1].cp437);
  }

  ZktRun make = RunZkt({"make", GetParam().out_name}, csv, dir.path);
  ASSERT_EQ(make.status, 0) << make.err;
  // Compared with bytes built by table_builder and not by zkt, so an error shared by make and dump
  // cannot cancel itself out in the round trip.
  EXPECT_EQ(ReadFile(dir / GetParam().out_name), expected.bytes);
  if (!zkt_test::UnderWine()) {  // a file's mode is POSIX's
    // umask can only be read by setting it, so it is set to 0 and put back at once. The file must
    // get the mode of an ordinary new file: 0644 under umask 022, 0600 under umask 077.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(std::filesystem::status(dir / GetParam().out_name).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms(0644 & ~mask));
  }

  ZktRun dump = RunZkt({"dump", "--csv", GetParam().out_name}, {}, dir.path);
  ASSERT_EQ(dump.status, 0) << dump.err;
  // Only whole blocks of 128 bytes count as loaded. Five KENNUNG records are 35 bytes, so none is
  // loaded. Five NAME records of 43 bytes are 215 bytes, of which 128 count: record 2 ends at byte
  // 86 and is loaded, record 3 ends at byte 129 and is not.
  const size_t loaded = expected.bytes.size() / 128 * 128;
  std::string expected_csv = "record,key,length,text,marks\n";
  for (size_t n = 1; n <= rows.size(); ++n) {
    const Row& row = rows[n - 1];
    expected_csv += std::to_string(n) + "," + std::to_string(row.key) + "," +
                    std::to_string(row.cp437.size()) + "," + row.csv_text + "," +
                    (n * spec.record_size() > loaded ? "not-loaded" : "") + "\n";
  }
  EXPECT_EQ(dump.out, expected_csv);

  // dump's CSV goes back in unchanged, so make has to pick key and text out of the five columns
  // and pass over record, length and marks. The name copy.bin tells no table, which is why --table
  // is needed.
  ZktRun again = RunZkt({"make", "--table", spec.name, "copy.bin"}, dump.out, dir.path);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadFile(dir / "copy.bin"), expected.bytes);

  ZktRun table = RunZkt({"dump", GetParam().out_name}, {}, dir.path);
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find(std::string("table ") + spec.name), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("ß½╬"), std::string::npos) << table.out;
}

// The file names differ in case on purpose, since the table must be recognised from the name in
// any case. The lambda names each test after its table.
INSTANTIATE_TEST_SUITE_P(Tables, RoundTripTest,
                         testing::Values(TableCase{&tables::kKennungSpec, "kennung.zkt"},
                                         TableCase{&tables::kNameSpec, "NAME.ZKT"},
                                         TableCase{&tables::kBrsSpec, "Brs.Zkt"},
                                         TableCase{&tables::kValorenSpec, "VALOREN.zkt"}),
                         [](const auto& info) { return std::string(info.param.spec->name); });

struct MarkCase {
  const char* name;
  const tables::TableSpec* spec;
  size_t records;
  std::vector<std::string> dump_args;                 // before the file name
  const char* summary;                                // a line of the table view
  // Only the records listed here are checked, chosen at the edges where the marks change.
  std::vector<std::pair<size_t, std::string>> marks;  // record, its marks
};

using test_support::PrintTo;

class DumpMarksTest : public testing::TestWithParam<MarkCase> {};

TEST_P(DumpMarksTest, MarkWhatTitlelistNeverReadsOrLooksAt) {
  const MarkCase& c = GetParam();
  TempDir dir;
  table_builder::Table file(*c.spec, c.records);
  // Each record is valid in itself, so apart from record 3 a mark can come only from the record's
  // position in the file.
  for (size_t n = 1; n <= c.records; ++n) file.Put(n, static_cast<uint16_t>(n), "x");
  // Done after the loop, because Put writes the whole record, length byte included. For KENNUNG
  // the length becomes 4 + 5 = 9, which must be marked too-long.
  file.SetLength(3, static_cast<uint8_t>(c.spec->capacity + 5));
  WriteFile(dir / "data.bin", file.bytes);

  std::vector<std::string> args = {"dump"};
  args.insert(args.end(), c.dump_args.begin(), c.dump_args.end());
  args.push_back("data.bin");
  ZktRun table = RunZkt(args, {}, dir.path);
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find(c.summary), std::string::npos) << table.out.substr(0, 400);

  // Goes in right after "dump", so the same table options and file name serve both views.
  args.insert(args.begin() + 1, "--csv");
  ZktRun csv = RunZkt(args, {}, dir.path);
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::vector<std::string> lines = Lines(csv.out);
  // With the header at index 0, lines[n] is record n with no offset.
  ASSERT_EQ(lines.size(), c.records + 1);
  for (const auto& [record, marks] : c.marks) {
    const std::string& line = lines[record];
    // Marks are the last field and are separated by spaces, so what follows the last comma is the
    // complete set of marks.
    EXPECT_EQ(line.substr(line.rfind(',') + 1), marks) << line;
  }
}

// In the first case 1400 records of 7 bytes are 9800 bytes, or 76 whole blocks (9728 bytes) and 72
// over; 9728 / 7 gives 1389 whole records. In the second, 1600 records of 43 bytes would fill 537
// blocks, but reading stops at the table's room of 1500 records: 64500 bytes, 503 whole blocks. In
// the third, 14 records of 9 bytes are 126 bytes, just short of one block. Past-1360 depends on
// the record number alone, so it can stand with or without not-loaded.
INSTANTIATE_TEST_SUITE_P(
    Files, DumpMarksTest,
    testing::Values(
        MarkCase{"tail_after_the_last_block",
                 &tables::kKennungSpec,
                 1400,
                 {"--table", "kennung"},
                 "titlelist reads 76 blocks (9728 bytes): records 1 to 1389; 72 bytes never read",
                 {{1, ""},
                  {3, "too-long"},
                  {1360, ""},
                  {1361, "past-1360"},
                  {1389, "past-1360"},
                  {1390, "not-loaded past-1360"},
                  {1400, "not-loaded past-1360"}}},
        MarkCase{
            "larger_than_the_table",
            &tables::kNameSpec,
            1600,
            {"--capacity", "40"},
            "titlelist reads 503 blocks (64384 bytes): records 1 to 1497; 4416 bytes never read",
            {{3, "too-long"},
             {1497, "past-1360"},
             {1498, "not-loaded past-1360"},
             {1600, "not-loaded past-1360"}}},
        MarkCase{"shorter_than_a_block",
                 &tables::kValorenSpec,
                 14,
                 {"--table", "VALOREN.ZKT"},
                 "titlelist reads nothing of it: it holds no whole block of 128 bytes",
                 {{1, "not-loaded"}, {3, "too-long not-loaded"}, {14, "not-loaded"}}}),
    test_support::CaseName());

TEST(Make, TellsWhichRecordsTitlelistWouldNotReadAndPadMakesThemCount) {
  TempDir dir;
  std::string csv;
  // 100 records of 43 bytes are 4300 bytes. The 33 whole blocks in them hold 4224 bytes, and 4224
  // / 43 gives 98 whole records.
  for (int key = 1; key <= 100; ++key) csv += std::to_string(key) + ",Titel\n";

  ZktRun plain = RunZkt({"make", "NAME.ZKT"}, csv, dir.path);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("titlelist reads records 1 to 98 only; records 99 to 100 lie after the "
                           "last whole block of 128 bytes"),
            std::string::npos)
      << plain.out;
  // Without --pad the file ends with its last record; make only reports the tail and adds nothing.
  EXPECT_EQ(std::filesystem::file_size(dir / "NAME.ZKT"), 4300u);

  ZktRun padded = RunZkt({"make", "--pad", "NAME.ZKT"}, csv, dir.path);
  ASSERT_EQ(padded.status, 0) << padded.err;
  EXPECT_EQ(padded.out.find("note:"), std::string::npos) << padded.out;
  std::string file = ReadFile(dir / "NAME.ZKT");
  // 4352 is 34 blocks of 128, the next multiple above 4300, so the padding is 52 zero bytes.
  ASSERT_EQ(file.size(), 4352u);
  EXPECT_EQ(file.substr(4300), std::string(52, '\0'));
  ZktRun dump = RunZkt({"dump", "NAME.ZKT"}, {}, dir.path);
  // The 52 bytes of padding are longer than one 43-byte record, so a record 101 made only of zero
  // bytes is loaded as well.
  EXPECT_NE(dump.out.find("records 1 to 101"), std::string::npos) << dump.out.substr(0, 400);
}

struct ShortCase {
  const char* name;
  const char* file;
  int records;
  bool pad;
  const char* warning;  // after "the file gives titlelist "; null for none
};

class MakeShortTest : public testing::TestWithParam<ShortCase> {};

TEST_P(MakeShortTest, WarnsWhenTitlelistGetsFewerThan1360Records) {
  const ShortCase& c = GetParam();
  TempDir dir;
  std::string csv;
  // With records at 0 the input stays empty, which make must accept with status 0 and a warning.
  for (int key = 1; key <= c.records; ++key) csv += std::to_string(key) + ",x\n";
  std::vector<std::string> args = {"make", c.file};
  if (c.pad) args.insert(args.begin() + 1, "--pad");
  ZktRun make = RunZkt(args, csv, dir.path);
  ASSERT_EQ(make.status, 0) << make.err;
  if (c.warning == nullptr) {
    // No warning means nothing at all on the error output, not merely the lack of this one
    // message.
    EXPECT_EQ(make.err, "");
  } else {
    EXPECT_NE(
        make.err.find(std::string("zkt make: warning: the file gives titlelist ") + c.warning),
        std::string::npos)
        << make.err;
  }
}

// 1360 KENNUNG records are 9520 bytes; the 74 whole blocks hold 9472, or 1353 records. Padding to
// 75 blocks brings in all 1360, so the warning goes away. Three padded NAME records fill 256
// bytes, room for 5 whole records, yet the warning must say 3: records made of padding do not
// count as supplied.
INSTANTIATE_TEST_SUITE_P(
    Files, MakeShortTest,
    testing::Values(
        ShortCase{"empty", "NAME.ZKT", 0, false,
                  "0 of the 1360 records it looks at; records 1 to 1360 read as key 0 with an "
                  "empty text"},
        ShortCase{"three_padded", "NAME.ZKT", 3, true,
                  "3 of the 1360 records it looks at; records 4 to 1360"},
        ShortCase{"tail_not_read", "NAME.ZKT", 100, false,
                  "98 of the 1360 records it looks at; records 99 to 1360"},
        ShortCase{"1360_cut_by_the_last_block", "KENNUNG.ZKT", 1360, false,
                  "1353 of the 1360 records it looks at; records 1354 to 1360"},
        ShortCase{"1360_padded", "KENNUNG.ZKT", 1360, true, nullptr},
        ShortCase{"full", "VALOREN.ZKT", 1500, false, nullptr}),
    test_support::CaseName());

struct MakeError {
  const char* name;
  std::string csv;
  const char* out;
  // Matched as a part of the error output, so some cases leave out the leading "zkt make: ".
  std::string message;
};

std::string ManyRecords(int count) {
  std::string csv = "key,text\n";
  for (int i = 0; i < count; ++i) csv += std::to_string(i) + ",a\n";
  return csv;
}

class MakeErrorTest : public testing::TestWithParam<MakeError> {};

TEST_P(MakeErrorTest, NamesTheLineAndLeavesNoFile) {
  TempDir dir;
  ZktRun run = RunZkt({"make", GetParam().out}, GetParam().csv, dir.path);
  // Refused input ends with 1; a wrong command line ends with 2, as UsageTest checks.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  // The folder starts out empty, so any entry was left by make. The message, with its [0], is
  // evaluated only when the check fails, and then there is at least one entry.
  EXPECT_TRUE(Entries(dir.path).empty()) << "left behind: " << Entries(dir.path)[0];
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, MakeErrorTest,
    testing::Values(
        MakeError{"text_too_long", "1,ABCD\n2,ABCDE\n", "KENNUNG.ZKT",
                  "zkt make: line 2: the text has 5 characters; KENNUNG holds at most 4"},
        MakeError{"text_too_long_counted_in_code_page_437", "7," + std::string(41, 'x') + "\n",
                  "NAME.ZKT", "line 1: the text has 41 characters; NAME holds at most 40"},
        MakeError{"key_above_65535", "key,text\n65536,a\n", "BRS.ZKT",
                  "line 2: the key \"65536\" is not a whole number from 0 to 65535"},
        MakeError{"negative_key", "-1,a\n", "BRS.ZKT",
                  "line 1: the key \"-1\" is not a whole number from 0 to 65535"},
        MakeError{"key_not_a_number", "1,a\n\nabc,b\n", "BRS.ZKT",
                  "line 3: the key \"abc\" is not a whole number from 0 to 65535"},
        MakeError{"character_not_in_code_page_437", "1,a\n2,\"10 €\"\n", "VALOREN.ZKT",
                  "line 2: \"€\" (U+20AC) has no code page 437 character"},
        MakeError{"not_utf8", "1,Z\xFCrich\n", "NAME.ZKT",
                  "line 1: the text is not valid UTF-8 (at byte 2)"},
        MakeError{"more_records_than_the_table_holds", ManyRecords(1501), "KENNUNG.ZKT",
                  "line 1502: more than 1500 records; KENNUNG holds 1500"},
        MakeError{"wrong_number_of_fields", "1,a,b\n", "NAME.ZKT",
                  "line 1: 3 fields; each line needs 2 (key,text)"},
        MakeError{"quote_not_closed", "1,a\n2,\"b\n3,c\n", "NAME.ZKT",
                  "line 2: a quoted field is not closed"},
        MakeError{"folder_not_there", "1,a\n", "nowhere/NAME.ZKT", "cannot write in nowhere/"}),
    test_support::CaseName());

TEST(Make, AFailedBuildKeepsTheOldFile) {
  TempDir dir;
  WriteFile(dir / "NAME.ZKT", "the old file");
  // The first record is good and the second is not, so the refusal comes after make has already
  // accepted data. The old content must survive even then.
  ZktRun run = RunZkt({"make", "NAME.ZKT"}, "1,ok\n2,\"bad €\"\n", dir.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadFile(dir / "NAME.ZKT"), "the old file");
  // One entry means that no temporary file stays beside the old one.
  EXPECT_EQ(Entries(dir.path).size(), 1u);
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;
};

class UsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, SaysWhatIsWrongAndEndsWithTwo) {
  ZktRun run = RunZkt(GetParam().args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  // Matches the hint for zkt as a whole as well as the one for a single command.
  EXPECT_NE(run.err.find("Try 'zkt"), std::string::npos) << run.err;
}

// zkt.exe says first that it has no pdf.
std::vector<UsageCase> UsageCases() {
  // The values are given both as a separate argument and with "=", so both spellings of --capacity
  // are parsed.
  std::vector<UsageCase> cases = {

      UsageCase{"no_command", {}, "zkt: give a command"},
      UsageCase{"unknown_command", {"print"}, "zkt: unknown command print"},
      UsageCase{"dump_without_file", {"dump"}, "zkt dump: give the file to show"},
      UsageCase{"dump_unknown_name",
                {"dump", "data.bin"},
                "zkt dump: cannot tell the table from the name data.bin"},
      UsageCase{"capacity_zero",
                {"dump", "--capacity", "0", "x"},
                "--capacity must be a whole number from 1 to 255"},
      UsageCase{"capacity_without_value", {"dump", "x", "--capacity"}, "--capacity needs a value"},
      UsageCase{"table_and_capacity",
                {"make", "--table", "NAME", "--capacity=4", "x"},
                "give --table or --capacity, not both"},
      UsageCase{"unknown_table", {"make", "--table", "KURS", "x"}, "unknown table KURS"},
      UsageCase{"unknown_option", {"check", "--verbose"}, "zkt check: unknown option --verbose"},
      UsageCase{"two_folders", {"list", "a", "b"}, "zkt list: give one folder only"}};
  // Left out under Wine, where the program reports the missing pdf command before it looks at the
  // arguments.
  if (!zkt_test::UnderWine()) {
    cases.push_back(
        UsageCase{"pdf_without_output", {"pdf", "LPT1"}, "zkt pdf: give the PDF to write"});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(CommandLines, UsageTest, testing::ValuesIn(UsageCases()),
                         test_support::CaseName());

TEST(Help, EveryCommandDescribesItselfOnTheStandardOutput) {
  // Help that was asked for is a success: status 0, text on the standard output and nothing on the
  // error output, the reverse of UsageTest. pdf is in the list under Wine too.
  for (const char* command : {"dump", "make", "check", "list", "pdf"}) {
    ZktRun run = RunZkt({command, "--help"});
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_TRUE(run.out.starts_with(std::string("Usage: zkt ") + command)) << run.out;
    EXPECT_EQ(run.err, "");
  }
  ZktRun top = RunZkt({"--help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("pdf [FILE] -o OUT"), std::string::npos);
}

}  // namespace
