// zkt make and zkt dump with CSV as spreadsheets save and open it: in a
// German locale the fields are separated by semicolons, a spreadsheet on
// Windows saves a byte-order mark and CR LF, and plain "CSV" there is
// Windows-1252. The same cases run with zkt.exe under wine.

#include <gtest/gtest.h>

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
using zkt_test::RunZkt;
using zkt_test::ZktRun;

// The records every input of the table below gives: a text with the other
// separator in it, umlauts and accents, and the florin sign, which
// Windows-1252 has among its own bytes (0x83) and code page 437 at 0x9F.
const std::vector<table_builder::Record> kRecords = {
    {4711, "Z\x81rcher Kantonalbank"},
    {4712, "B\x83loise, Namen; Inh"},
    {815, "5% Anleihe \x9F 100"},
};

std::string Expected() {
  table_builder::Table table(tables::kNameSpec, kRecords.size());
  table.Put(kRecords);
  return table.bytes;
}

constexpr char kBom[] = "\xEF\xBB\xBF";

struct InputCase {
  const char* name;
  std::vector<std::string> options;  // before OUT
  std::string csv;
};

using test_support::PrintTo;

class SpreadsheetInputTest : public testing::TestWithParam<InputCase> {};

TEST_P(SpreadsheetInputTest, MakesTheSameFile) {
  const InputCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args = {"make"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("NAME.ZKT");
  ZktRun make = RunZkt(args, c.csv, dir.path);
  ASSERT_EQ(make.status, 0) << make.err;
  EXPECT_TRUE(ReadFile(dir / "NAME.ZKT") == Expected()) << "the file differs";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SpreadsheetInputTest,
    testing::Values(
        InputCase{
            "commas",
            {},
            "4711,Zürcher Kantonalbank\n4712,\"Bâloise, Namen; Inh\"\n815,5% Anleihe ƒ 100\n"},
        InputCase{"semicolons_after_a_header",
                  {},
                  "key;text\n4711;Zürcher Kantonalbank\n4712;\"Bâloise, Namen; Inh\"\n815;5% "
                  "Anleihe ƒ 100\n"},
        // The first line tells: no header, and a comma in a text later on.
        InputCase{
            "semicolons_without_a_header",
            {},
            "4711;Zürcher Kantonalbank\n4712;\"Bâloise, Namen; Inh\"\n815;5% Anleihe ƒ 100\n"},
        InputCase{"byte_order_mark_and_cr_lf",
                  {},
                  std::string(kBom) +
                      "Key;Text\r\n4711;Zürcher Kantonalbank\r\n4712;\"Bâloise, Namen; "
                      "Inh\"\r\n815;5% Anleihe ƒ 100\r\n"},
        // A spreadsheet's other columns are ignored.
        InputCase{"more_columns",
                  {},
                  std::string(kBom) +
                      "record;key;length;text;marks\r\n1;4711;20;Zürcher Kantonalbank;\r\n2;4712;"
                      "19;\"Bâloise, Namen; Inh\";\r\n3;815;16;5% Anleihe ƒ 100;\r\n"},
        InputCase{"windows_1252",
                  {"--encoding", "cp1252"},
                  "key;text\r\n4711;Z\xFCrcher Kantonalbank\r\n4712;\"B\xE2loise, Namen; "
                  "Inh\"\r\n815;5% Anleihe \x83 100\r\n"},
        InputCase{"windows_1252_named_so",
                  {"--encoding=Windows-1252"},
                  "4711;Z\xFCrcher Kantonalbank\n4712;\"B\xE2loise, Namen; Inh\"\n815;5% Anleihe "
                  "\x83 100\n"},
        InputCase{
            "utf_8_named",
            {"--encoding", "UTF-8"},
            "4711;Zürcher Kantonalbank\n4712;\"Bâloise, Namen; Inh\"\n815;5% Anleihe ƒ 100\n"}),
    test_support::CaseName());

// What a spreadsheet saved in Windows-1252 without --encoding gets: each
// line that cannot be read, and which line tells that option is needed.
TEST(SpreadsheetInput, TextThatIsNoUtf8NamesItsLineAndTheEncodingOption) {
  TempDir dir;
  ZktRun make =
      RunZkt({"make", "NAME.ZKT"}, "key;text\r\n4711;Zurich\r\n4712;Z\xFCrich\r\n", dir.path);
  EXPECT_EQ(make.status, 1);
  EXPECT_NE(make.err.find("zkt make: line 3: the text is not valid UTF-8 (at byte 2)\n"),
            std::string::npos)
      << make.err;
  EXPECT_NE(make.err.find("zkt make: line 3 is the first that is not UTF-8: give --encoding cp1252 "
                          "for CSV that a spreadsheet saved in Windows-1252\n"),
            std::string::npos)
      << make.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "NAME.ZKT"));

  ZktRun unknown = RunZkt({"make", "--encoding", "latin9", "NAME.ZKT"}, "1;a\n", dir.path);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("zkt make: unknown encoding latin9 (utf-8 or cp1252)"),
            std::string::npos)
      << unknown.err;
}

// What zkt dump --spreadsheet writes, byte for byte, and that zkt make reads
// it back into the same file.
TEST(SpreadsheetOutput, HasAByteOrderMarkSemicolonsAndCrLfAndMakesTheSameFile) {
  TempDir dir;
  test_support::WriteFile(dir / "NAME.ZKT", Expected());
  ZktRun dump = RunZkt({"dump", "--spreadsheet", "NAME.ZKT"}, {}, dir.path);
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.out, std::string(kBom) +
                          "record;key;length;text;marks\r\n"
                          "1;4711;20;Zürcher Kantonalbank;\r\n"
                          "2;4712;19;\"Bâloise, Namen; Inh\";\r\n"
                          "3;815;16;5% Anleihe ƒ 100;not-loaded\r\n");
  std::filesystem::remove(dir / "NAME.ZKT");
  ZktRun make = RunZkt({"make", "NAME.ZKT"}, dump.out, dir.path);
  ASSERT_EQ(make.status, 0) << make.err;
  EXPECT_TRUE(ReadFile(dir / "NAME.ZKT") == Expected()) << "the file differs";
}

}  // namespace
