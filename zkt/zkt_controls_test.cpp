// Text that came from a file, an argument or a name never reaches the
// terminal raw: in messages and in what zkt writes for a person, control
// characters show as \xHH (record texts as their PC glyphs), so that none
// can set a window title, move the cursor or fake a line.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/table_builder.h"
#include "tests/test_support.h"
#include "tests/zkt_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::WriteFile;
using zkt_test::RunZkt;
using zkt_test::ZktRun;

// Where `text` (UTF-8) holds a control character that a terminal acts on: C0
// but the line feed, DEL, or a C1 character; npos where it holds none.
size_t RawControl(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return i;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Where `text` in Latin-1 holds a C1 control byte (0x80 to 0x9F).
size_t RawLatin1Control(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80 && b <= 0x9F) return i;
  }
  return std::string_view::npos;
}

// ESC [ 2 J clears a terminal's screen; ESC ] 0 ; T BEL sets its title.
const std::string kClear = "\x1b[2J";
const std::string kTitle = "\x1b]0;T\x07";

void Nothing(const fs::path&) {}

// Four tables in which title 1 has its line, its name holding control
// bytes.
void WriteSetWithControlsInAName(const fs::path& dir) {
  table_builder::TableSet set;
  set.kennung.Put(1, 1, "K");
  set.name.Put(1, 1, kClear + "\x07\x7f");
  set.brs.Put(1, 1, "B");
  set.valoren.Put(1, 1, "V");
  set.Write(dir);
}

struct ControlCase {
  const char* name;
  void (*arrange)(const fs::path& dir);
  std::vector<std::string> args;
  std::string input;
  bool on_error;      // shown on the standard error, else on the standard output
  std::string shown;  // part of it, the control characters made visible
  bool in_latin1;     // run in a Latin-1 locale
};

using test_support::PrintTo;

class ControlTest : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlTest, ReachTheTerminalOnlyShown) {
  const ControlCase& c = GetParam();
  if (c.in_latin1 && zkt_test::Latin1Conditions().env.empty()) {
    GTEST_SKIP() << "localedef could not build de_DE.ISO-8859-1";
  }
  TempDir dir;
  c.arrange(dir.path);
  ZktRun run = RunZkt(c.args, c.input, dir.path,
                      c.in_latin1 ? zkt_test::Latin1Conditions() : zkt_test::Conditions{});
  const std::string& text = c.on_error ? run.err : run.out;
  EXPECT_NE(text.find(c.shown), std::string::npos) << text.substr(0, 2000);
  for (const std::string* stream : {&run.out, &run.err}) {
    const size_t at = c.in_latin1 ? RawLatin1Control(*stream) : RawControl(*stream);
    EXPECT_EQ(at, std::string::npos) << "at byte " << at << ": " << stream->substr(0, 2000);
  }
}

// Under wine too; the rest here only: names that Windows cannot hold, a
// Latin-1 locale, links, and zkt pdf.
std::vector<ControlCase> MessageCases() {
  std::vector<ControlCase> cases = {
      ControlCase{"make_quotes_a_key",
                  Nothing,
                  {"make", "out/BRS.ZKT"},
                  // The header tells the comma: the key's own ';' is no separator.
                  "key,text\n\x1b]2;X\x07,a\n",
                  true,
                  "zkt make: line 2: the key \"\\x1b]2;X\\x07\" is not a whole number",
                  false},
      // U+009B is the terminal's one-character CSI.
      ControlCase{"make_quotes_a_c1_character",
                  Nothing,
                  {"make", "--table", "NAME", "N.ZKT"},
                  "1,a\xC2\x9B"
                  "2J\n",
                  true,
                  "zkt make: line 1: \"\\x9b\" (U+009B) has no code page 437 character",
                  false},
      ControlCase{"an_unknown_option",
                  Nothing,
                  {"list", "--" + kTitle},
                  "",
                  true,
                  "zkt list: unknown option --\\x1b]0;T\\x07\nTry 'zkt list --help'.\n",
                  false}};
  if (!zkt_test::UnderWine()) {
    for (ControlCase c : std::vector<ControlCase>{
             // Converted into Latin-1 it would be the byte 0x9B, CSI there.
             ControlCase{"make_quotes_a_c1_character_in_latin1",
                         Nothing,
                         {"make", "--table", "NAME", "N.ZKT"},
                         "1,a\xC2\x9B"
                         "2J\n",
                         true,
                         "\"\\x9b\" (U+009B) has no code page 437 character",
                         true},
             // A line feed in a name would fake a second message.
             ControlCase{
                 "a_file_name",
                 Nothing,
                 {"dump", "--table", "NAME", "a\nzkt dump: b" + kClear},
                 "",
                 true,
                 "zkt dump: cannot read a\\x0azkt dump: b\\x1b[2J: No such file or directory\n",
                 false},
             ControlCase{
                 "a_folder_that_cannot_be_entered",
                 Nothing,
                 {"check", "d" + kClear},
                 "",
                 true,
                 "zkt check: cannot enter the folder d\\x1b[2J: No such file or directory\n",
                 false},
             ControlCase{"the_printout_given_to_pdf",
                         [](const fs::path& dir) { WriteFile(dir / ("p" + kTitle), "README\n"); },
                         {"pdf", "p" + kTitle, "-o", "list.pdf"},
                         "",
                         true,
                         "zkt pdf: p\\x1b]0;T\\x07 does not look like titlelist's printout",
                         false}}) {
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Messages, ControlTest, testing::ValuesIn(MessageCases()),
                         test_support::CaseName());

// Under wine too; the rest here only: names that Windows cannot hold, a
// Latin-1 locale, links, and zkt pdf.
std::vector<ControlCase> OutputCases() {
  std::vector<ControlCase> cases = {// Record texts show as their characters on a PC screen.
                                    ControlCase{"dump_shows_a_record_text",
                                                WriteSetWithControlsInAName,
                                                {"dump", "NAME.ZKT"},
                                                "",
                                                false,
                                                "\u2190[2J\u2022\u2302",
                                                false},
                                    ControlCase{"list_shows_a_printed_line",
                                                WriteSetWithControlsInAName,
                                                {"list"},
                                                "",
                                                false,
                                                "   1 = K = \u2190[2J\u2022\u2302 = V = B\n",
                                                false}};
  if (!zkt_test::UnderWine()) {
    for (ControlCase c : std::vector<ControlCase>{
             ControlCase{"dump_names_its_file",
                         [](const fs::path& dir) {
                           const table_builder::Table names(tables::kNameSpec, 3);
                           WriteFile(dir / ("N" + kTitle + ".ZKT"), names.bytes);
                         },
                         {"dump", "--table", "NAME", "N" + kTitle + ".ZKT"},
                         "",
                         false,
                         "N\\x1b]0;T\\x07.ZKT: table NAME",
                         false},
             ControlCase{"check_names_its_folder",
                         [](const fs::path& dir) {
                           fs::create_directory(dir / ("d" + kClear));
                           test_support::CopyExamples(dir / ("d" + kClear));
                         },
                         {"check", "d" + kClear},
                         "",
                         false,
                         "/d\\x1b[2J\n",
                         false},
             ControlCase{"check_names_the_target_of_lpt1",
                         [](const fs::path& dir) {
                           test_support::CopyExamples(dir);
                           fs::create_symlink("p" + kTitle, dir / "LPT1");
                         },
                         {"check"},
                         "",
                         false,
                         "LPT1         a link to p\\x1b]0;T\\x07, which is not there",
                         false},
             ControlCase{"pdf_names_the_pdf_it_wrote",
                         [](const fs::path& dir) {
                           WriteFile(dir / "LPT1", "\x0F   1 = A = B = C = D\r\n");
                         },
                         {"pdf", "-o", "o" + kClear + ".pdf"},
                         "",
                         false,
                         "o\\x1b[2J.pdf: 1 page\n",
                         false}}) {
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Output, ControlTest, testing::ValuesIn(OutputCases()),
                         test_support::CaseName());

}  // namespace
