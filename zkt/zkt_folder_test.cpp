// zkt check and zkt list against titlelist itself: in each folder the real
// program runs on a pseudo-terminal, and what it prints into LPT1 must be
// what zkt said it would print, for every kind of LPT1 too.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "runtime/cp437.h"
#include "tables/reference_record.h"
#include "tests/list_fixture.h"
#include "tests/lpt1_kinds.h"
#include "tests/pty_harness.h"
#include "tests/table_builder.h"
#include "tests/test_support.h"
#include "tests/zkt_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;
using zkt_test::RunZkt;
using zkt_test::ZktRun;

constexpr int kTitles = 1360;

std::string TitleName(int title) {
  char name[16];
  std::snprintf(name, sizeof name, "Title %04d", title);
  return name;
}

// A table file of `records` records (all 1500 unless told) whose record n has
// key n up to 1360 and a key that matches nothing past it, with `text(n)` as
// its text.
template <typename TextOf>
void WriteTable(const fs::path& dir, const tables::TableSpec& spec, TextOf text,
                size_t records = tables::kTableRoom) {
  table_builder::Table table(spec, records);
  for (size_t n = 1; n <= records; ++n) {
    table.Put(n, n <= kTitles ? static_cast<uint16_t>(n) : table_builder::FillerKey(spec), text(n));
  }
  table.Write(dir);
}

// All four files, every one of the 1360 titles complete.
void WriteCompleteSet(const fs::path& dir) {
  WriteTable(dir, tables::kKennungSpec, [](size_t) { return "K"; });
  WriteTable(dir, tables::kNameSpec, [](size_t n) { return TitleName(static_cast<int>(n)); });
  WriteTable(dir, tables::kBrsSpec, [](size_t) { return "Bern"; });
  WriteTable(dir, tables::kValorenSpec, [](size_t) { return "123456"; });
}

// The tables of `dir` built anew by zkt make --pad from three records each,
// keys 1 to 3, as someone with three titles would.
void MakeThreeTitles(const fs::path& dir) {
  for (const tables::TableSpec* spec : tables::kLoadOrder) {
    std::string csv;
    for (int n = 1; n <= 3; ++n) {
      std::string text = spec == &tables::kNameSpec      ? TitleName(n)
                         : spec == &tables::kKennungSpec ? "K"
                         : spec == &tables::kBrsSpec     ? "Bern"
                                                         : "123456";
      csv += std::to_string(n) + "," + text + "\n";
    }
    ZktRun make = RunZkt({"make", "--pad", spec->file_name}, csv, dir);
    EXPECT_EQ(make.status, 0) << make.err;
  }
}

// Sets the key of record `n` of the table file of `spec` in `dir`.
void SetKey(const fs::path& dir, const tables::TableSpec& spec, size_t n, uint16_t key) {
  std::string bytes = ReadFile(dir / spec.file_name);
  size_t at = (n - 1) * spec.record_size() + spec.capacity + 1;
  bytes[at] = static_cast<char>(key & 0xFF);
  bytes[at + 1] = static_cast<char>(key >> 8);
  WriteFile(dir / spec.file_name, bytes);
}

// What a run of titlelist did after Enter: what it showed, and what it
// printed into LPT1 as a file (the bytes added) or as a named pipe that
// `reader` reads.
struct TitlelistRun {
  std::string screen;
  std::string printout;
  // Only once the printer is open are the start lines shown.
  bool printer_opened() const { return screen.starts_with(pty_harness::StartScreenBytes()); }
};

TitlelistRun RunTitlelist(const fs::path& dir, int reader = -1) {
  const fs::path lpt1 = dir / "LPT1";
  const size_t before = fs::is_regular_file(lpt1) ? fs::file_size(lpt1) : 0;
  pty_harness::PtyRun run;
  pty_harness::Options options;
  options.cwd = dir.string();
  pty_harness::Start(run, pty_harness::TitlelistPath(), options);
  // The screen is cleared once the keyboard is ready, whatever else fails.
  EXPECT_TRUE(pty_harness::WaitForScreen(run, "\x1b[2J")) << run.screen;
  pty_harness::Type(run, "\r");
  TitlelistRun result;
  if (reader >= 0) result.printout = list_fixture::ReadPrinter(reader);
  EXPECT_TRUE(pty_harness::WaitForExit(run));
  EXPECT_EQ(run.status, 0);
  result.screen = run.screen;
  if (reader < 0 && fs::is_regular_file(lpt1)) result.printout = ReadFile(lpt1).substr(before);
  return result;
}

// What zkt check said: how many titles would be printed, for each title
// without a line the lookup tables it names, and the titles whose lines take
// records no file supplies.
struct CheckSays {
  int printed = -1;
  std::map<int, std::string> skipped;
  std::set<int> blank;
};

// "4-6, 9" as the titles 4, 5, 6 and 9.
std::set<int> TitlesIn(const std::string& ranges) {
  std::set<int> titles;
  std::regex range("(\\d+)(?:-(\\d+))?");
  for (auto it = std::sregex_iterator(ranges.begin(), ranges.end(), range);
       it != std::sregex_iterator(); ++it) {
    int first = std::stoi((*it)[1]);
    int last = (*it)[2].matched ? std::stoi((*it)[2]) : first;
    for (int t = first; t <= last; ++t) titles.insert(t);
  }
  return titles;
}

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
  // Rows: title (or first-last), key (none for a run of titles in the
  // file), name, missing tables.
  std::regex row("\\n +(\\d+)(?:-(\\d+))? +\\d*  .{40}  ([A-Z][^\\n]*)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), row); it != std::sregex_iterator();
       ++it) {
    int first = std::stoi((*it)[1]);
    int last = (*it)[2].matched ? std::stoi((*it)[2]) : first;
    for (int t = first; t <= last; ++t) says.skipped[t] = (*it)[3];
  }
  if (std::regex_search(out, m, std::regex("But (\\d+) of these lines \\(titles? ([^)]*)\\)"))) {
    says.blank = TitlesIn(m[2]);
    EXPECT_EQ(says.blank.size(), std::stoul(m[1])) << m[0];
  }
  return says;
}

// The texts of each printed line: the line number, then identifier, title,
// security number and exchange place.
std::vector<std::vector<std::string>> PrintedLines(const std::string& printout) {
  std::vector<std::vector<std::string>> lines;
  size_t start = 0;
  for (size_t end; (end = printout.find("\r\n", start)) != std::string::npos; start = end + 2) {
    EXPECT_EQ(printout[start], '\x0F');
    std::string line = printout.substr(start + 1, end - start - 1);
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t at; (at = line.find(" = ", from)) != std::string::npos; from = at + 3) {
      fields.push_back(line.substr(from, at - from));
    }
    fields.push_back(line.substr(from));
    lines.push_back(fields);
  }
  EXPECT_EQ(start, printout.size()) << "the printout ends inside a line";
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

using test_support::PrintTo;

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
  EXPECT_EQ(check.status, c.printed == kTitles && says.blank.empty() ? 0 : 1) << check.err;
  if (!c.skipped.empty() || c.printed == kTitles) {
    EXPECT_EQ(says.skipped, c.skipped);
  }

  // The lines in order belong to the titles that check did not skip. Every
  // record the case's files supply has a text, so a line with an empty text
  // is one that takes a record no file supplies.
  std::vector<std::vector<std::string>> lines = PrintedLines(RunTitlelist(dir.path).printout);
  ASSERT_EQ(lines.size(), static_cast<size_t>(says.printed));
  std::vector<int> titles;
  for (int t = 1; t <= kTitles && says.printed > 0; ++t) {
    if (says.skipped.count(t) == 0) titles.push_back(t);
  }
  ASSERT_EQ(titles.size(), lines.size());
  std::set<int> blank;
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 5u) << i;
    EXPECT_EQ(std::stoi(lines[i][0]), static_cast<int>(i) + 1);
    if (!lines[i][2].empty()) {
      EXPECT_EQ(lines[i][2], TitleName(titles[i]));
    }
    for (size_t f = 1; f < 5; ++f) {
      if (lines[i][f].empty()) blank.insert(titles[i]);
    }
  }
  EXPECT_EQ(blank, says.blank);
}

// The cases that zkt.exe under wine runs too, and those that need POSIX's
// own means (named pipes, links, file modes, names that differ in case) or
// its LPT1, a name in the folder.
const std::vector<FolderCase> kFolders = {
    FolderCase{"complete",
               [](const fs::path&) {},
               kTitles,
               {},
               {"KENNUNG.ZKT  10500 bytes, 82 blocks read: records 1 to 1499; 4 bytes ignored",
                "NAME.ZKT     64500 bytes, 503 blocks read: records 1 to 1497; 116 bytes "
                "ignored",
                // Under wine LPT1 is the device, mapped onto /dev/null.
                zkt_test::UnderWine()
                    ? "LPT1         the system's printer device: the list is written to it"
                    : "LPT1         not there yet: titlelist creates it as a file"}},
    FolderCase{"missing_file",
               [](const fs::path& dir) { fs::remove(dir / "BRS.ZKT"); },
               0,
               {},
               {"BRS.ZKT      missing: no file of that name in any case",
                "Nothing would be printed: BRS.ZKT cannot be loaded"}},
    FolderCase{"short_file",
               [](const fs::path& dir) {
                 WriteTable(
                     dir, tables::kValorenSpec, [](size_t) { return "1"; }, 100);
               },
               99,
               {},
               {"VALOREN.ZKT  900 bytes, 7 blocks read: records 1 to 99; 4 bytes ignored",
                "records 100 to 1360 are not in the file and read as key 0",
                "99 of the 1360 titles would be printed; 1261 get no line."}},
    FolderCase{"file_shorter_than_a_block",
               [](const fs::path& dir) {
                 WriteTable(
                     dir, tables::kKennungSpec, [](size_t) { return "K"; }, 18);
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
    FolderCase{"folder_in_place_of_a_file",
               [](const fs::path& dir) {
                 fs::remove(dir / "NAME.ZKT");
                 fs::create_directory(dir / "NAME.ZKT");
               },
               0,
               {},
               {"NAME.ZKT     not a regular file: it is a folder"}},
    FolderCase{"three_titles_from_short_files",
               MakeThreeTitles,
               kTitles,
               {},
               {"NAME.ZKT     256 bytes, 2 blocks read: records 1 to 5",
                "All 1360 titles would be printed.\nBut 1357 of these lines (titles 4-1360) "
                "take records that no file supplies whole, or that hold only zero bytes"}},
    FolderCase{"short_lookup_table_meets_a_title_of_key_0",
               [](const fs::path& dir) {
                 // 128 records fill 7 blocks exactly: record 129 is the
                 // first that the file does not supply.
                 WriteTable(
                     dir, tables::kKennungSpec, [](size_t) { return "K"; }, 128);
                 SetKey(dir, tables::kNameSpec, 5, 0);
                 SetKey(dir, tables::kValorenSpec, 5, 0);
                 SetKey(dir, tables::kBrsSpec, 5, 0);
               },
               128,
               {},
               {"128 of the 1360 titles would be printed; 1232 get no line.\nBut 1 of these "
                "lines (title 5) take records that no file supplies"}},
    // Titles one after the other that lack the same tables take one row.
    FolderCase{
        "empty_identifier_file",
        [](const fs::path& dir) { WriteFile(dir / "KENNUNG.ZKT", ""); },
        0,
        {},
        {"0 of the 1360 titles would be printed; 1360 get no line.",
         "missing from\n     1-1360         (1360 titles)" + std::string(29, ' ') + "KENNUNG\n"}},
    FolderCase{"titles_in_a_row_missing_from_one_lookup_table",
               [](const fs::path& dir) {
                 for (size_t n : {5, 6, 7, 9}) {
                   SetKey(dir, tables::kKennungSpec, n, static_cast<uint16_t>(60000 + n));
                 }
               },
               1356,
               {{5, "KENNUNG"}, {6, "KENNUNG"}, {7, "KENNUNG"}, {9, "KENNUNG"}},
               {"\n        5-7         (3 titles)                                KENNUNG\n"
                "          9      9  Title 0009                                KENNUNG\n"}},
    FolderCase{"length_bytes_above_capacity_in_a_row",
               [](const fs::path& dir) {
                 std::string bytes = ReadFile(dir / "KENNUNG.ZKT");
                 for (size_t n : {3, 4, 5}) bytes[(n - 1) * tables::kKennungSpec.record_size()] = 9;
                 bytes[8 * tables::kKennungSpec.record_size()] = 12;  // record 9
                 WriteFile(dir / "KENNUNG.ZKT", bytes);
               },
               kTitles,
               {},
               {"KENNUNG records 3-5, 9 (4 records): lengths 9 to 12, capacity 4; a printed "
                "line runs on past the text"}},
    FolderCase{"length_byte_above_capacity",
               [](const fs::path& dir) {
                 std::string bytes = ReadFile(dir / "KENNUNG.ZKT");
                 bytes[2 * tables::kKennungSpec.record_size()] = 9;  // record 3
                 WriteFile(dir / "KENNUNG.ZKT", bytes);
               },
               kTitles,
               {},
               {"KENNUNG record 3: length 9, capacity 4; a printed line runs on"}}};

const std::vector<FolderCase> kPosixFolders = {
    FolderCase{"name_in_lower_case",
               [](const fs::path& dir) { fs::rename(dir / "BRS.ZKT", dir / "brs.zkt"); },
               kTitles,
               {},
               {"BRS.ZKT      found as brs.zkt, 64500 bytes"}},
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
                "Once it can: All 1360 titles would be printed."}}};

INSTANTIATE_TEST_SUITE_P(Folders, CheckTest, testing::ValuesIn(kFolders), test_support::CaseName());
INSTANTIATE_TEST_SUITE_P(PosixFolders, CheckTest,
                         testing::ValuesIn(zkt_test::UnderWine() ? std::vector<FolderCase>{}
                                                                 : kPosixFolders),
                         test_support::CaseName());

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
  test_support::CopyExamples(dir.path);
  ZktRun list = RunZkt({"list"}, {}, dir.path);
  ASSERT_EQ(list.status, 0) << list.err;
  std::string printout = RunTitlelist(dir.path).printout;
  ASSERT_FALSE(printout.empty());
  EXPECT_EQ(list.out, AsListed(printout));
}

struct NothingCase {
  const char* name;
  void (*arrange)(const fs::path& dir);  // after the complete set is written
  const char* why;
};

class ListNothingTest : public testing::TestWithParam<NothingCase> {};

TEST_P(ListNothingTest, WritesNothingAndEndsWith1WhenTitlelistWouldPrintNothing) {
  TempDir dir;
  WriteCompleteSet(dir.path);
  GetParam().arrange(dir.path);
  ZktRun list = RunZkt({"list", dir.path.string()});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.out, "");
  EXPECT_NE(list.err.find(std::string("nothing would be printed: ") + GetParam().why),
            std::string::npos)
      << list.err;
  EXPECT_EQ(RunTitlelist(dir.path).printout, "");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ListNothingTest,
    testing::Values(NothingCase{"missing_file",
                                [](const fs::path& dir) { fs::remove(dir / "KENNUNG.ZKT"); },
                                "KENNUNG.ZKT cannot be loaded"},
                    NothingCase{"no_title_complete",
                                [](const fs::path& dir) { WriteFile(dir / "KENNUNG.ZKT", ""); },
                                "no title has its key in all three lookup tables"}),
    test_support::CaseName());

// The names in a folder that were opened or created while it was watched.
class EntryWatch {
 public:
  explicit EntryWatch(const fs::path& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_CREATE), 0);
  }
  ~EntryWatch() { close(fd_); }
  EntryWatch(const EntryWatch&) = delete;
  EntryWatch& operator=(const EntryWatch&) = delete;

  // The events are queued as the calls are made, so once the watched
  // program has ended they are all there.
  std::set<std::string> Touched() {
    std::set<std::string> names;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        if (event->len > 0) names.insert(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int fd_;
};

// What zkt check says titlelist's open of LPT1 comes to.
enum class PrinterSays { kOpens, kCannotBeOpened, kOnlyIfRead };

const char* Describe(PrinterSays says) {
  switch (says) {
    case PrinterSays::kOpens:
      return "opens";
    case PrinterSays::kCannotBeOpened:
      return "cannot be opened";
    case PrinterSays::kOnlyIfRead:
      return "only if read";
  }
  return "";
}

PrinterSays ParsePrinter(const std::string& check) {
  if (check.find("Nothing would be printed: the printer LPT1 cannot be opened.") !=
      std::string::npos) {
    return PrinterSays::kCannotBeOpened;
  }
  if (check.find("Only if a program reads LPT1 when titlelist starts: ") != std::string::npos) {
    return PrinterSays::kOnlyIfRead;
  }
  return PrinterSays::kOpens;
}

struct PrinterCase {
  const char* name;
  void (*make)(const fs::path& dir);  // makes LPT1
  PrinterSays says;
  const char* words;   // part of check's LPT1 line
  bool file_printout;  // LPT1 is a file whose growth is the printout
};

class PrinterTest : public testing::TestWithParam<PrinterCase> {};

TEST_P(PrinterTest, CheckAndListAgreeWithTitlelistAndLeaveLpt1Alone) {
  const PrinterCase& c = GetParam();
  TempDir dir;
  WriteCompleteSet(dir.path);
  c.make(dir.path);

  // A named pipe is read while zkt looks at it, as by a waiting spooler.
  int spooler = -1;
  struct stat entry {};
  if (lstat((dir / "LPT1").c_str(), &entry) == 0 && S_ISFIFO(entry.st_mode)) {
    spooler = open((dir / "LPT1").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(spooler, 0);
  }
  EntryWatch watch(dir.path);
  ZktRun check = RunZkt({"check", dir.path.string()});
  ZktRun list = RunZkt({"list", dir.path.string()});
  ZktRun anyway = RunZkt({"list", "--ignore-printer", dir.path.string()});
  // Neither opens nor creates LPT1: opening a named pipe and closing it
  // again would give a spooler reading it an empty job.
  EXPECT_EQ(watch.Touched().count("LPT1"), 0u);
  if (spooler >= 0) close(spooler);

  const PrinterSays says = ParsePrinter(check.out);
  EXPECT_STREQ(Describe(says), Describe(c.says)) << check.out.substr(0, 2000);
  const size_t at = check.out.find("\nLPT1         ");
  ASSERT_NE(at, std::string::npos) << check.out.substr(0, 2000);
  const std::string line = check.out.substr(at + 1, check.out.find('\n', at + 1) - at - 1);
  EXPECT_NE(line.find(c.words), std::string::npos) << line;
  EXPECT_EQ(check.status, says == PrinterSays::kCannotBeOpened ? 1 : 0);
  if (says == PrinterSays::kCannotBeOpened) {
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.out, "");
    EXPECT_NE(list.err.find("nothing would be printed: the printer LPT1 cannot be opened"),
              std::string::npos)
        << list.err;
    // What titlelist prints once it can.
    EXPECT_EQ(anyway.status, 0) << anyway.err;
    EXPECT_EQ(std::count(anyway.out.begin(), anyway.out.end(), '\n'), kTitles);
  } else {
    EXPECT_EQ(anyway.out, list.out);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), kTitles);
    EXPECT_EQ(list.err.find("LPT1 is a named pipe") != std::string::npos,
              says == PrinterSays::kOnlyIfRead)
        << list.err;
  }

  // What titlelist then does: with the printer open it shows the start
  // lines and goes through the whole run; without, only the cleared screen.
  const std::string full_run =
      pty_harness::StartScreenBytes() + list_fixture::kLoadingLines + list_fixture::kPrintingLine;
  if (says == PrinterSays::kOnlyIfRead) {
    TitlelistRun unread = RunTitlelist(dir.path);
    EXPECT_EQ(unread.screen, "\x1b[H\x1b[2J");
    int reader = open((dir / "LPT1").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    TitlelistRun read = RunTitlelist(dir.path, reader);
    close(reader);
    EXPECT_EQ(read.screen, full_run);
    EXPECT_EQ(AsListed(read.printout), list.out);
  } else {
    TitlelistRun run = RunTitlelist(dir.path);
    EXPECT_EQ(run.screen, says == PrinterSays::kOpens ? full_run : "\x1b[H\x1b[2J");
    if (c.file_printout) {
      EXPECT_EQ(AsListed(run.printout), says == PrinterSays::kOpens ? list.out : "");
    }
  }
  // Whatever a dangling link points to stays as it was: never created.
  EXPECT_FALSE(fs::exists(dir / "folder" / "lp0"));
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// LPT1 is a name in the folder on POSIX systems only.
const std::vector<PrinterCase> kPrinterKinds = {
    PrinterCase{"missing", [](const fs::path&) {}, PrinterSays::kOpens,
                "not there yet: titlelist creates it as a file", true},
    PrinterCase{"plain_file", [](const fs::path& dir) { lpt1_kinds::PlainFile(dir); },
                PrinterSays::kOpens, "a file of 18 bytes: the list is added at its end", true},
    PrinterCase{"read_only_file",
                [](const fs::path& dir) { ASSERT_TRUE(lpt1_kinds::ReadOnlyFile(dir)); },
                // Root may write any file.
                geteuid() == 0 ? PrinterSays::kOpens : PrinterSays::kCannotBeOpened,
                geteuid() == 0 ? "a file of 18 bytes: the list is added at its end"
                               : "a file that may not be written (Permission denied)",
                true},
    PrinterCase{"folder", [](const fs::path& dir) { lpt1_kinds::Folder(dir); },
                PrinterSays::kCannotBeOpened, "a folder: the printer cannot be opened", false},
    PrinterCase{"named_pipe", [](const fs::path& dir) { ASSERT_TRUE(lpt1_kinds::NamedPipe(dir)); },
                PrinterSays::kOnlyIfRead,
                "a named pipe: the list goes to the program that reads it, if one has it open "
                "when titlelist starts; if none has, the printer cannot be opened",
                false},
    PrinterCase{"dangling_link_into_a_folder",
                [](const fs::path& dir) { lpt1_kinds::DanglingLinkIntoAFolder(dir); },
                PrinterSays::kCannotBeOpened,
                "which is not there (No such file or directory), and titlelist never creates "
                "it: the printer cannot be opened",
                false},
    PrinterCase{"dangling_link_into_a_missing_folder",
                [](const fs::path& dir) { lpt1_kinds::DanglingLinkIntoAMissingFolder(dir); },
                PrinterSays::kCannotBeOpened,
                "which is not there (No such file or directory), and titlelist never creates "
                "it: the printer cannot be opened",
                false},
    PrinterCase{"link_to_dev_null",
                [](const fs::path& dir) { lpt1_kinds::LinkTo(dir, "/dev/null"); },
                PrinterSays::kOpens,
                "a link to /dev/null, a character device: the list is written to it", false},
    PrinterCase{"link_to_dev_full",
                [](const fs::path& dir) { lpt1_kinds::LinkTo(dir, "/dev/full"); },
                PrinterSays::kOpens,
                "a link to /dev/full, a character device: the list is written to it; whether "
                "it arrives is up to the device",
                false}};

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PrinterTest);
INSTANTIATE_TEST_SUITE_P(Kinds, PrinterTest,
                         testing::ValuesIn(zkt_test::UnderWine() ? std::vector<PrinterCase>{}
                                                                 : kPrinterKinds),
                         test_support::CaseName());

}  // namespace
