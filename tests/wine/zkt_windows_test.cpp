// zkt.exe (and titlelist.exe where it shares the behaviour) under wine, in
// what only Windows has: paths with backslashes and drives, names in any
// script, the console's code page for text that goes into a pipe or a file,
// LPT1 as the system's device, a file that another program holds, the
// system's device names, and /? for the help. The rest of zkt's cases run
// under wine too (zkt/zkt_*_test.cpp, built into this program).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tables/reference_record.h"
#include "tests/pty_harness.h"
#include "tests/table_builder.h"
#include "tests/test_support.h"
#include "tests/zkt_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadFile;
using test_support::TempDir;
using zkt_test::RunZkt;
using zkt_test::ZktRun;

constexpr auto kWineWait = 30s;

// A folder's name in scripts that no single code page holds.
constexpr char kWorldName[] = "Łódź Москва";

fs::path Utf8Path(std::string_view name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

// The path of a Linux file as a Windows program names it: wine's drive Z:
// is the root.
std::string WindowsPath(const fs::path& path) {
  std::string name = "Z:" + path.string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// `text` with every "{dir}" replaced by `dir` as Windows names it.
std::string InFolder(std::string text, const fs::path& dir) {
  const std::string windows = WindowsPath(dir);
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, windows);
  return text;
}

// A Windows program of the build on the tests' terminal, or without one,
// under wine; waits for it to end.
pty_harness::PtyRun& RunWindowsProgram(pty_harness::PtyRun& run, std::vector<std::string> args,
                                       pty_harness::Options options = {}) {
  options.args = std::move(args);
  options.env.push_back("LC_ALL=C.UTF-8");
  pty_harness::Start(run, TITLELIST_WINE_RUN, options);
  EXPECT_TRUE(pty_harness::WaitForExit(run, kWineWait)) << run.screen;
  return run;
}

// ---- Paths: '\' and '/' separate, a path may start with a drive ----------

struct PathCase {
  const char* name;
  std::vector<std::string> args;  // "{dir}": the test's folder, as Windows names it
  std::string input;
  int status;
  bool on_error;         // the text is on the standard error, else the output
  std::string expected;  // where it starts
  const char* made;      // the file it makes in the folder, if any
};

using test_support::PrintTo;

class PathTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathTest, TheTableIsKnownFromTheNameAfterAnyFolder) {
  const PathCase& c = GetParam();
  TempDir dir;
  fs::create_directory(dir / "sub");
  fs::copy_file(test_support::ExamplesDir() / "NAME.ZKT", dir / "sub" / "NAME.ZKT");
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(InFolder(arg, dir.path));
  ZktRun run = RunZkt(args, c.input, dir.path);
  EXPECT_EQ(run.status, c.status) << run.err;
  const std::string& text = c.on_error ? run.err : run.out;
  EXPECT_TRUE(text.starts_with(InFolder(c.expected, dir.path))) << text.substr(0, 300);
  if (c.made != nullptr) {
    EXPECT_TRUE(fs::is_regular_file(dir / c.made)) << c.made;
  }
}

const std::string kNameHeading = "NAME.ZKT: table NAME, texts of up to 40 characters";

INSTANTIATE_TEST_SUITE_P(
    Paths, PathTest,
    testing::Values(
        PathCase{"backslash", {"dump", "sub\\NAME.ZKT"}, "", 0, false, kNameHeading, nullptr},
        PathCase{"slash", {"dump", "sub/NAME.ZKT"}, "", 0, false, kNameHeading, nullptr},
        PathCase{"drive_and_folders",
                 {"dump", "{dir}\\sub\\NAME.ZKT"},
                 "",
                 0,
                 false,
                 kNameHeading,
                 nullptr},
        // The current folder of drive Z: is the test's folder.
        PathCase{"drive_alone", {"dump", "Z:sub\\NAME.ZKT"}, "", 0, false, kNameHeading, nullptr},
        PathCase{"make_in_a_folder",
                 {"make", "sub\\kennung.zkt"},
                 "1,ABCD\n",
                 0,
                 false,
                 "sub\\kennung.zkt: 1 records, 7 bytes",
                 "sub/kennung.zkt"},
        PathCase{"make_in_no_folder",
                 {"make", "nowhere\\NAME.ZKT"},
                 "1,a\n",
                 1,
                 true,
                 "zkt make: cannot write in nowhere\\: No such file or directory",
                 nullptr}),
    test_support::CaseName());

// ---- Names in any script ---------------------------------------------------

class WorldNameTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(folder_);
    test_support::CopyExamples(folder_);
  }
  TempDir dir_;
  fs::path folder_ = dir_.path / Utf8Path(kWorldName);
  std::string windows_folder_ = WindowsPath(dir_.path) + "\\" + kWorldName;
};

TEST_F(WorldNameTest, IsEnteredReadWrittenAndNamedAsItIs) {
  ZktRun check = RunZkt({"check", windows_folder_});
  EXPECT_EQ(check.status, 1) << check.err;  // 9 of the example's titles get no line
  EXPECT_TRUE(check.out.starts_with("Folder " + windows_folder_ + "\n\nKENNUNG.ZKT  10430 bytes"))
      << check.out.substr(0, 300);

  const std::string file = std::string(kWorldName) + "\\Zürich.zkt";
  ZktRun make = RunZkt({"make", "--table", "BRS", file}, "1,Zürich\n", dir_.path);
  EXPECT_EQ(make.status, 0) << make.err;
  EXPECT_TRUE(make.out.starts_with(file + ": 1 records")) << make.out;
  EXPECT_TRUE(fs::is_regular_file(folder_ / Utf8Path("Zürich.zkt")));

  ZktRun dump = RunZkt({"dump", "--table", "BRS", file}, {}, dir_.path);
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_TRUE(dump.out.starts_with("Zürich.zkt: table BRS, texts of up to 40 characters"))
      << dump.out.substr(0, 300);
}

// On the console the name is shown as the characters it has, whatever the
// code page.
TEST_F(WorldNameTest, IsShownOnTheConsoleAsItIs) {
  pty_harness::PtyRun run;
  RunWindowsProgram(run, {TITLELIST_WINDOWS_ZKT, "check", windows_folder_});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.screen.find("Folder " + windows_folder_ + "\r"), std::string::npos)
      << run.screen.substr(0, 300);
}

// ---- Text for a person into a pipe or a file: the console's code page ------

struct CodePageCase {
  const char* name;
  int code_page;
  const char* command;   // zkt's, in the test's folder
  std::string expected;  // part of what it writes
};

class CodePageTest : public testing::TestWithParam<CodePageCase> {};

// As "zkt COMMAND > FILE" in a console set to the code page with chcp: the
// text is for more, findstr and type there; data stays UTF-8.
TEST_P(CodePageTest, TextIsInTheConsolesCodePageAndDataInUtf8) {
  const CodePageCase& c = GetParam();
  TempDir dir;
  table_builder::Table names(tables::kNameSpec, 3);
  names.Put(1, 4711, "Z\x81rich \x9D");  // "Zürich ¥"
  names.Write(dir.path);
  test_support::WriteFile(dir / "run.cmd", "@chcp " + std::to_string(c.code_page) + " >nul\r\n@" +
                                               WindowsPath(TITLELIST_WINDOWS_ZKT) + " " +
                                               c.command + "\r\n");
  const int out = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(out, 0);
  pty_harness::Options options;
  options.cwd = dir.path.string();
  options.stdout_fd = out;
  pty_harness::PtyRun run;
  RunWindowsProgram(run, {"cmd.exe", "/c", "run.cmd"}, options);
  close(out);
  EXPECT_EQ(run.status, 0) << run.screen;
  const std::string written = ReadFile(dir / "out");
  EXPECT_NE(written.find(c.expected), std::string::npos) << written;
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, CodePageTest,
    testing::Values(CodePageCase{"cp437", 437, "dump NAME.ZKT", "Z\x81rich \x9D"},
                    CodePageCase{"cp850", 850, "dump NAME.ZKT", "Z\x81rich \xBE"},
                    CodePageCase{"cp1252", 1252, "dump NAME.ZKT", "Z\xFCrich \xA5"},
                    CodePageCase{"utf_8", 65001, "dump NAME.ZKT", "Zürich ¥"},
                    CodePageCase{"csv_stays_utf_8", 850, "dump --csv NAME.ZKT",
                                 "1,4711,8,Zürich ¥,"}),
    test_support::CaseName());

// ---- LPT1 is the system's device -------------------------------------------

class PrinterDeviceTest : public testing::Test {
 protected:
  void SetUp() override { test_support::CopyExamples(dir_.path); }
  void TearDown() override { zkt_test::MapWinePrinter("/dev/null"); }

  // zkt check's line on LPT1.
  std::string PrinterLine() {
    check_ = RunZkt({"check"}, {}, dir_.path);
    const size_t at = check_.out.find("\nLPT1         ");
    if (at == std::string::npos) return "no LPT1 line in:\n" + check_.out.substr(0, 1000);
    return check_.out.substr(at + 14, check_.out.find('\n', at + 1) - at - 14);
  }

  TempDir dir_;
  ZktRun check_;
};

TEST_F(PrinterDeviceTest, WithNoPrinterTheDeviceIsSaidToHaveNoneAndTheListIsShownIfAskedFor) {
  zkt_test::MapWinePrinter("");
  EXPECT_EQ(PrinterLine(),
            "the system's printer device, with no printer port and no printer mapped onto it (net "
            "use LPT1: \\\\server\\queue maps a shared printer onto it): the printer cannot be "
            "opened");
  EXPECT_EQ(check_.status, 1);

  ZktRun list = RunZkt({"list"}, {}, dir_.path);
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.out, "");
  EXPECT_NE(list.err.find("--ignore-printer shows the list all the same"), std::string::npos)
      << list.err;
  ZktRun anyway = RunZkt({"list", "--ignore-printer"}, {}, dir_.path);
  EXPECT_EQ(anyway.status, 0) << anyway.err;
  EXPECT_EQ(std::count(anyway.out.begin(), anyway.out.end(), '\n'), 1351);
}

TEST_F(PrinterDeviceTest, APrinterMappedOntoAFileIsThatFile) {
  test_support::WriteFile(dir_ / "printout", std::string(18, 'p'));
  zkt_test::MapWinePrinter(dir_ / "printout");
  EXPECT_EQ(PrinterLine(),
            "the system's printer device, mapped onto a file of 18 bytes: the list is added at "
            "its end");
  EXPECT_FALSE(fs::exists(dir_ / "LPT1")) << "a file LPT1 was made in the folder";
}

// ---- A file that another program holds -------------------------------------

TEST(InUse, AFileAnotherProgramHoldsIsSaidToBeInUse) {
  TempDir dir;
  test_support::CopyExamples(dir.path);
  TempDir aside;
  const fs::path said = aside / "said";
  const int said_fd = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(said_fd, 0);
  pty_harness::PtyRun holder;
  pty_harness::Options options;
  options.terminal = false;
  options.stdout_fd = said_fd;
  options.args = {TITLELIST_WINDOWS_HOLD_FILE, WindowsPath(dir / "NAME.ZKT")};
  options.env.push_back("LC_ALL=C.UTF-8");
  pty_harness::Start(holder, TITLELIST_WINE_RUN, options);
  close(said_fd);
  ASSERT_TRUE(test_support::Eventually(
      [&] { return ReadFile(said).starts_with("held") || !pty_harness::Running(holder); },
      kWineWait));
  ASSERT_TRUE(pty_harness::Running(holder)) << "hold_file ended: " << holder.err;

  ZktRun check = RunZkt({"check"}, {}, dir.path);
  EXPECT_NE(check.out.find("\nNAME.ZKT     cannot be opened: in use by another program\n"),
            std::string::npos)
      << check.out.substr(0, 600);
  ZktRun dump = RunZkt({"dump", "NAME.ZKT"}, {}, dir.path);
  EXPECT_EQ(dump.err, "zkt dump: cannot read NAME.ZKT: in use by another program\n");
}

// ---- The system's devices are no files -------------------------------------

struct DeviceCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string message;
};

class DeviceTest : public testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceTest, IsRefusedWithoutBeingTouched) {
  const DeviceCase& c = GetParam();
  TempDir dir;
  ZktRun run = RunZkt(c.args, c.input, dir.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, c.message + "\n");
  EXPECT_TRUE(fs::is_empty(dir.path));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceTest,
    testing::Values(DeviceCase{"dump_nul",
                               {"dump", "--table", "NAME", "NUL"},
                               "",
                               "zkt dump: NUL is a character device, not a file: titlelist reads "
                               "reference files only when they are files"},
                    DeviceCase{"make_into_nul",
                               {"make", "--table", "NAME", "nul.zkt"},
                               "1,a\n",
                               "zkt make: cannot write nul.zkt: it is a character device, and "
                               "only a file is replaced"},
                    DeviceCase{"pdf",
                               {"pdf", "-o", "list.pdf"},
                               "",
                               "zkt pdf: this zkt was built without cairo, so it cannot make "
                               "PDFs: render the printout with zkt pdf on a system that has it"}),
    test_support::CaseName());

// ---- /? asks for the help ------------------------------------------------

struct HelpCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  const char* usage;  // how the help starts
};

class HelpTest : public testing::TestWithParam<HelpCase> {};

// Without a console: titlelist must not start its run, which needs one.
TEST_P(HelpTest, SlashQuestionMarkShowsTheHelp) {
  const HelpCase& c = GetParam();
  std::vector<std::string> args = {c.program};
  args.insert(args.end(), c.args.begin(), c.args.end());
  pty_harness::Options options;
  options.terminal = false;
  pty_harness::PtyRun run;
  RunWindowsProgram(run, args, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with(c.usage)) << run.out.substr(0, 200);
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Help, HelpTest,
    testing::Values(HelpCase{"titlelist", TITLELIST_WINDOWS_TITLELIST, {"/?"}, "Usage: titlelist"},
                    HelpCase{"zkt", TITLELIST_WINDOWS_ZKT, {"/?"}, "Usage: zkt COMMAND"},
                    HelpCase{"zkt_dump", TITLELIST_WINDOWS_ZKT, {"dump", "/?"}, "Usage: zkt dump"},
                    HelpCase{"zkt_list", TITLELIST_WINDOWS_ZKT, {"list", "/?"}, "Usage: zkt list"}),
    test_support::CaseName());

}  // namespace
