// What zkt writes for a person comes in the terminal's character set, as
// titlelist's screen does; data for programs (CSV) and files stay as they
// are. Run in a Latin-1 locale.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/zkt_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using zkt_test::RunZkt;
using zkt_test::ZktRun;

struct CharsetCase {
  const char* name;
  std::vector<std::string> args;  // run in a copy of the example data
  std::string input;
  bool on_error;         // the text is on the standard error, else the output
  std::string expected;  // part of it
  bool converted;        // no UTF-8 ü (C3 BC) may be left in it
  size_t lines;          // its lines, if not 0
};

using test_support::PrintTo;

class CharsetTest : public testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetTest, WhatAPersonReadsIsInTheLocalesCharacterSet) {
  const CharsetCase& c = GetParam();
  if (zkt_test::Latin1Conditions().env.empty())
    GTEST_SKIP() << "localedef could not build de_DE.ISO-8859-1";
  TempDir dir;
  test_support::CopyExamples(dir.path);

  ZktRun run = RunZkt(c.args, c.input, dir.path, zkt_test::Latin1Conditions());
  const std::string& text = c.on_error ? run.err : run.out;
  EXPECT_NE(text.find(c.expected), std::string::npos) << text.substr(0, 2000);
  EXPECT_EQ(text.find("\xC3\xBC") == std::string::npos, c.converted) << text.substr(0, 2000);
  if (c.lines != 0) {
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), c.lines);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Latin1, CharsetTest,
    testing::Values(
        CharsetCase{"list",
                    {"list"},
                    "",
                    false,
                    "   4 = ZRVL = Z\xFCrcher Kantonalbank Inh = 704886 = Z\xFCrich\n",
                    true,
                    1351},
        CharsetCase{"check", {"check"}, "", false, "4 1/4% Kanton Z\xFCrich 2028", true, 0},
        CharsetCase{
            "dump", {"dump", "NAME.ZKT"}, "", false, "Z\xFCrcher Kantonalbank Inh", true, 0},
        // CSV is for zkt make and other programs: UTF-8 whatever the terminal.
        CharsetCase{"dump_csv",
                    {"dump", "--csv", "NAME.ZKT"},
                    "",
                    false,
                    "Zürcher Kantonalbank Inh",
                    false,
                    0},
        // Latin-1 has no euro sign: its stand-in.
        CharsetCase{"make_error",
                    {"make", "OUT.ZKT", "--table", "NAME"},
                    "1,Z\xC3\xBCrich 10 \xE2\x82\xAC\n",
                    true,
                    "zkt make: line 1: \"EUR\" (U+20AC) has no code page 437 character",
                    true,
                    0}),
    test_support::CaseName());

// With no locale set (LANG and LC_ALL unset: the C locale), which names no
// character set, a pager shows each byte above ASCII as an escape: what a
// person reads comes in plain ASCII with stand-ins, data as it is.
struct AsciiCase {
  const char* name;
  std::vector<std::string> args;  // run in a copy of the example data
  std::string input;
  bool on_error;         // the text is on the standard error, else the output
  std::string expected;  // part of it
  bool ascii;            // every byte of it is ASCII
};

const zkt_test::Conditions& NoLocale() {
  static const zkt_test::Conditions none = [] {
    zkt_test::Conditions c;
    c.env = {"LC_ALL=", "LC_CTYPE=", "LANG="};
    return c;
  }();
  return none;
}

class AsciiTest : public testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiTest, WhatAPersonReadsIsPlainAsciiWhereTheLocaleNamesNoCharacterSet) {
  const AsciiCase& c = GetParam();
  TempDir dir;
  test_support::CopyExamples(dir.path);

  ZktRun run = RunZkt(c.args, c.input, dir.path, NoLocale());
  const std::string& text = c.on_error ? run.err : run.out;
  EXPECT_NE(text.find(c.expected), std::string::npos) << text.substr(0, 2000);
  EXPECT_EQ(std::all_of(text.begin(), text.end(),
                        [](char b) { return static_cast<unsigned char>(b) < 0x80; }),
            c.ascii)
      << text.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    NoLocale, AsciiTest,
    testing::Values(AsciiCase{"list",
                              {"list"},
                              "",
                              false,
                              "   4 = ZRVL = Zuercher Kantonalbank Inh = 704886 = Zuerich\n",
                              true},
                    AsciiCase{"check", {"check"}, "", false, "4 1/4% Kanton Zuerich 2028", true},
                    AsciiCase{
                        "dump", {"dump", "NAME.ZKT"}, "", false, "Zuercher Kantonalbank Inh", true},
                    // CSV is for zkt make and other programs: UTF-8 whatever the locale.
                    AsciiCase{"dump_csv",
                              {"dump", "--csv", "NAME.ZKT"},
                              "",
                              false,
                              "Zürcher Kantonalbank Inh",
                              false},
                    AsciiCase{"make_error",
                              {"make", "OUT.ZKT", "--table", "NAME"},
                              "1,\"Zürich, 10 € «1»\"\n",
                              true,
                              "zkt make: line 1: \"EUR\" (U+20AC) has no code page 437 character",
                              true}),
    test_support::CaseName());

// A name in the terminal's own character set is no UTF-8, and goes through
// as it is: converted, it would show as '?'.
TEST(Charset, AFolderNamedInLatin1KeepsItsName) {
  if (zkt_test::Latin1Conditions().env.empty())
    GTEST_SKIP() << "localedef could not build de_DE.ISO-8859-1";
  TempDir dir;
  const fs::path folder = dir / "Z\xFCrich";
  fs::create_directory(folder);
  test_support::CopyExamples(folder);
  ZktRun run = RunZkt({"check", folder.string()}, {}, {}, zkt_test::Latin1Conditions());
  EXPECT_NE(run.out.find("Folder " + folder.string() + "\n"), std::string::npos)
      << run.out.substr(0, 200);
}

}  // namespace
