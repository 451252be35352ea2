// zkt check and zkt list against titlelist itself: in each folder the real
// program runs on a pseudo-terminal, and what it prints into LPT1 must be
// what zkt said it would print.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "runtime/cp437.h"
#include "tables/reference_record.h"
#include "tests/pty_harness.h"
#include "tests/test_support.h"
#include "zkt/zkt_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;
using zkt_test::RunZkt;
using zkt_test::ZktRun;

constexpr int kTitles = 1360;
// Keys that fill the tables past the records a case asks for, so that those
// records match nothing.
constexpr uint16_t kTitleFiller = 0xFFFE;
constexpr uint16_t kLookupFiller = 0xFFFF;

std::string TitleName(int title) {
  char name[16];
  std::snprintf(name, sizeof name, "Title %04d", title);
  return name;
}

// A table file of `records` records (all 1500 when 0) whose record n has key
// n up to 1360 and the filler past it, with `text(n)` as its text.
template <typename TextOf>
void WriteTable(const fs::path& dir, const tables::TableSpec& spec, uint16_t filler, TextOf text,
                size_t records = tables::kTableRoom) {
  std::string bytes(records * spec.record_size(), '\0');
  for (size_t n = 1; n <= records; ++n) {
    uint16_t key = n <= kTitles ? static_cast<uint16_t>(n) : filler;
    tables::EncodeRecord(reinterpret_cast<uint8_t*>(bytes.data()) + (n - 1) * spec.record_size(),
                         spec.capacity, key, text(n));
  }
  WriteFile(dir / spec.file_name, bytes);
}

// All four files, every one of the 1360 titles complete.
void WriteCompleteSet(const fs::path& dir) {
  WriteTable(dir, tables::kKennungSpec, kLookupFiller, [](size_t) { return "K"; });
  WriteTable(dir, tables::kNameSpec, kTitleFiller,
             [](size_t n) { return TitleName(static_cast<int>(n)); });
  WriteTable(dir, tables::kBrsSpec, kLookupFiller, [](size_t) { return "Bern"; });
  WriteTable(dir, tables::kValorenSpec, kLookupFiller, [](size_t) { return "123456"; });
}

// Sets the key of record `n` of the table file of `spec` in `dir`.
void SetKey(const fs::path& dir, const tables::TableSpec& spec, size_t n, uint16_t key) {
  std::string bytes = ReadFile(dir / spec.file_name);
  size_t at = (n - 1) * spec.record_size() + spec.capacity + 1;
  bytes[at] = static_cast<char>(key & 0xFF);
  bytes[at + 1] = static_cast<char>(key >> 8);
  WriteFile(dir / spec.file_name, bytes);
}

// Runs titlelist in `dir`, presses Enter and returns what LPT1 then holds
// ("" when LPT1 is no file).
std::string RunTitlelist(const fs::path& dir) {
  pty_harness::PtyRun run;
  pty_harness::Options options;
  options.cwd = dir.string();
  pty_harness::Start(run, pty_harness::TitlelistPath(), options);
  // The screen is cleared once the keyboard is ready, whatever else fails;
  // the start lines are not shown when the printer could not be opened.
  EXPECT_TRUE(pty_harness::WaitForScreen(run, "\x1b[2J")) << run.screen;
  pty_harness::Type(run, "\r");
  EXPECT_TRUE(pty_harness::WaitForExit(run));
  EXPECT_EQ(run.status, 0);
  return fs::is_regular_file(dir / "LPT1") ? ReadFile(dir / "LPT1") : "";
}

// What zkt check said: how many titles would be printed, and for each title
// without a line the lookup tables it names.
struct CheckSays {
  int printed = -1;
  std::map<int, std::string> skipped;
};

CheckSays ParseCheck(const std::string& out) {
  CheckSays says;
  std::smatch m;
  if (out.find("Nothing would be printed") != std::string::npos) {
    says.printed = 0;
  } else if (out.find("All 1360 titles would be printed.") != std::string::npos) {
    says.printed = kTitles;
  } else if (std::regex_search(out, m, std::regex("(\\d+) of the 1360 titles would be printed"))) {
    says.printed = std::stoi(m[1]);
  }
  // Rows: title (or first-last), key, name, missing tables.
  std::regex row("\\n +(\\d+)(?:-(\\d+))? +\\d+  .{40}  ([A-Z][^\\n]*)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), row); it != std::sregex_iterator();
       ++it) {
    int first = std::stoi((*it)[1]);
    int last = (*it)[2].matched ? std::stoi((*it)[2]) : first;
    for (int t = first; t <= last; ++t) says.skipped[t] = (*it)[3];
  }
  return says;
}

// The titles whose lines a printout holds, found by their names.
std::set<int> PrintedTitles(const std::string& printout) {
  std::set<int> titles;
  std::regex name(" = Title (\\d{4}) = ");
  for (auto it = std::sregex_iterator(printout.begin(), printout.end(), name);
       it != std::sregex_iterator(); ++it) {
    titles.insert(std::stoi((*it)[1]));
  }
  return titles;
}

size_t LineCount(const std::string& printout) {
  size_t lines = 0;
  for (size_t at = 0; (at = printout.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  return lines;
}

struct FolderCase {
  const char* name;
  void (*arrange)(const fs::path& dir);  // after the complete set is written
  int printed;
  std::map<int, std::string> skipped;
  std::vector<std::string> says;   // lines or parts of lines of the report
  bool root_reads_anyway = false;  // for root, BRS.ZKT becomes a write-only file instead
};

void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.name;
}

// A file that nobody, root included, may open for reading.
constexpr const char* kWriteOnlyFile = "/sys/bus/pci/rescan";

class CheckTest : public testing::TestWithParam<FolderCase> {};

TEST_P(CheckTest, TellsWhatTitlelistThenPrints) {
  const FolderCase& c = GetParam();
  TempDir dir;
  WriteCompleteSet(dir.path);
  c.arrange(dir.path);
  if (c.root_reads_anyway && geteuid() == 0) {
    // Root may read any file, but not a write-only attribute of the kernel's.
    if (!fs::exists(kWriteOnlyFile)) GTEST_SKIP() << "root reads any file";
    fs::remove(dir.path / "BRS.ZKT");
    fs::create_symlink(kWriteOnlyFile, dir.path / "BRS.ZKT");
  }

  ZktRun check = RunZkt({"check", dir.path.string()});
  for (const std::string& line : c.says) {
    EXPECT_NE(check.out.find(line), std::string::npos) << "no \"" << line << "\" in\n"
                                                       << check.out.substr(0, 2000);
  }
  CheckSays says = ParseCheck(check.out);
  EXPECT_EQ(says.printed, c.printed) << check.out.substr(0, 2000);
  EXPECT_EQ(check.status, c.printed == kTitles ? 0 : 1) << check.err;
  if (!c.skipped.empty() || c.printed == kTitles) {
    EXPECT_EQ(says.skipped, c.skipped);
  }

  std::string printout = RunTitlelist(dir.path);
  EXPECT_EQ(LineCount(printout), static_cast<size_t>(says.printed));
  if (says.printed > 0) {
    std::set<int> expected;
    for (int t = 1; t <= kTitles; ++t) {
      if (says.skipped.count(t) == 0) expected.insert(t);
    }
    EXPECT_EQ(PrintedTitles(printout), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CheckTest,
    testing::Values(
        FolderCase{"complete",
                   [](const fs::path&) {},
                   kTitles,
                   {},
                   {"KENNUNG.ZKT  10500 bytes, 82 blocks read: records 1 to 1499; 4 bytes ignored",
                    "NAME.ZKT     64500 bytes, 503 blocks read: records 1 to 1497; 116 bytes "
                    "ignored",
                    "LPT1         not there yet: titlelist creates it as a file"}},
        FolderCase{"missing_file",
                   [](const fs::path& dir) { fs::remove(dir / "BRS.ZKT"); },
                   0,
                   {},
                   {"BRS.ZKT      missing: no file of that name in any case",
                    "Nothing would be printed: BRS.ZKT cannot be loaded"}},
        FolderCase{"short_file",
                   [](const fs::path& dir) {
                     WriteTable(
                         dir, tables::kValorenSpec, kLookupFiller, [](size_t) { return "1"; }, 100);
                   },
                   99,
                   {},
                   {"VALOREN.ZKT  900 bytes, 7 blocks read: records 1 to 99; 4 bytes ignored",
                    "records 100 to 1360 are not in the file and read as key 0",
                    "99 of the 1360 titles would be printed; 1261 get no line."}},
        FolderCase{"file_shorter_than_a_block",
                   [](const fs::path& dir) {
                     WriteTable(
                         dir, tables::kKennungSpec, kLookupFiller, [](size_t) { return "K"; }, 18);
                   },
                   0,
                   {},
                   {"KENNUNG.ZKT  126 bytes, 0 blocks read: no whole record; 126 bytes ignored",
                    "0 of the 1360 titles would be printed; 1360 get no line."}},
        FolderCase{
            "titles_missing_from_one_lookup_table",
            [](const fs::path& dir) {
              SetKey(dir, tables::kKennungSpec, 5, 60000);
              SetKey(dir, tables::kKennungSpec, 17, 60001);
              SetKey(dir, tables::kKennungSpec, 1400, 17);  // past the scan limit
              SetKey(dir, tables::kKennungSpec, 1360, 60002);
            },
            1357,
            {{5, "KENNUNG"}, {17, "KENNUNG (only at record 1400, past 1360)"}, {1360, "KENNUNG"}},
            {"1357 of the 1360 titles would be printed; 3 get no line."}},
        FolderCase{"name_in_lower_case",
                   [](const fs::path& dir) { fs::rename(dir / "BRS.ZKT", dir / "brs.zkt"); },
                   kTitles,
                   {},
                   {"BRS.ZKT      found as brs.zkt, 64500 bytes"}},
        FolderCase{"folder_in_place_of_a_file",
                   [](const fs::path& dir) {
                     fs::remove(dir / "NAME.ZKT");
                     fs::create_directory(dir / "NAME.ZKT");
                   },
                   0,
                   {},
                   {"NAME.ZKT     not a regular file: it is a folder"}},
        FolderCase{"named_pipe_in_place_of_a_file",
                   [](const fs::path& dir) {
                     fs::remove(dir / "VALOREN.ZKT");
                     ASSERT_EQ(mkfifo((dir / "VALOREN.ZKT").c_str(), 0644), 0);
                   },
                   0,
                   {},
                   {"VALOREN.ZKT  not a regular file: it is a named pipe"}},
        FolderCase{"link_to_nothing",
                   [](const fs::path& dir) {
                     fs::remove(dir / "BRS.ZKT");
                     fs::create_symlink("gone.zkt", dir / "BRS.ZKT");
                   },
                   0,
                   {},
                   {"BRS.ZKT      not usable: a link to something that is not there"}},
        FolderCase{"not_readable",
                   [](const fs::path& dir) { fs::permissions(dir / "BRS.ZKT", fs::perms::none); },
                   0,
                   {},
                   {"BRS.ZKT      not readable: permission denied"},
                   true},
        FolderCase{"printer_is_a_folder",
                   [](const fs::path& dir) { fs::create_directory(dir / "LPT1"); },
                   0,
                   {},
                   {"LPT1         a folder: the printer cannot be opened",
                    "Once it can: All 1360 titles would be printed."}},
        FolderCase{"length_byte_above_capacity",
                   [](const fs::path& dir) {
                     std::string bytes = ReadFile(dir / "KENNUNG.ZKT");
                     bytes[2 * tables::kKennungSpec.record_size()] = 9;  // record 3
                     WriteFile(dir / "KENNUNG.ZKT", bytes);
                   },
                   kTitles,
                   {},
                   {"KENNUNG record 3: length 9, capacity 4; a printed line runs on"}}),
    [](const auto& info) { return std::string(info.param.name); });

// zkt list's conversion of printer bytes: the SI at the start of each line
// left out, every other byte as its glyph, LF for CR LF.
std::string AsListed(const std::string& printout) {
  std::string listed;
  size_t start = 0;
  for (size_t end; (end = printout.find("\r\n", start)) != std::string::npos; start = end + 2) {
    EXPECT_EQ(printout[start], '\x0F');
    listed += runtime::Cp437GlyphsToUtf8(printout.substr(start + 1, end - start - 1)) + "\n";
  }
  EXPECT_EQ(start, printout.size()) << "the printout ends inside a line";
  return listed;
}

TEST(List, IsWhatTitlelistPrintsFromTheExampleData) {
  TempDir dir;
  for (const char* name : {"KENNUNG.ZKT", "NAME.ZKT", "BRS.ZKT", "VALOREN.ZKT"}) {
    fs::copy_file(test_support::ExamplesDir() / name, dir / name);
  }
  ZktRun list = RunZkt({"list"}, {}, dir.path);
  ASSERT_EQ(list.status, 0) << list.err;
  std::string printout = RunTitlelist(dir.path);
  ASSERT_FALSE(printout.empty());
  EXPECT_EQ(list.out, AsListed(printout));
}

TEST(List, WritesNothingWhenTitlelistWouldPrintNothing) {
  TempDir dir;
  WriteCompleteSet(dir.path);
  fs::remove(dir / "KENNUNG.ZKT");
  ZktRun list = RunZkt({"list", dir.path.string()});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.out, "");
  EXPECT_NE(list.err.find("nothing would be printed: KENNUNG.ZKT cannot be loaded"),
            std::string::npos)
      << list.err;
  EXPECT_EQ(RunTitlelist(dir.path), "");
}

}  // namespace
