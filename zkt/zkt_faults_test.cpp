// zkt under faults that a user's machine can cause: memory running out (an
// address-space limit, or every memory request failing from a chosen one
// on), a file-size limit, a named pipe or a device where a file should be,
// and an output that cannot be written. Every command ends by itself with
// one line that says what went wrong and status 1, and leaves exactly the
// files it found.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;
using zkt_test::RunZkt;
using zkt_test::ZktRun;

constexpr rlim_t kMiB = 1 << 20;
// Ample for any run that does not hang; a run that does is killed then.
constexpr std::chrono::seconds kTimeout(15);

// The folder's entries, each marked as ls -F marks them: "/" a folder, "|"
// a named pipe, "@" a link, "%" a device, nothing for a file.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    if (S_ISDIR(st.st_mode)) name += '/';
    if (S_ISFIFO(st.st_mode)) name += '|';
    if (S_ISLNK(st.st_mode)) name += '@';
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) name += '%';
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// key,text for the first `count` titles of a table.
std::string Csv(int count) {
  std::string csv = "key,text\n";
  for (int key = 1; key <= count; ++key)
    csv += std::to_string(key) + ",Titel " + std::to_string(key) + "\n";
  return csv;
}

// The longest printout titlelist can write: 1360 lines of SI, a number and
// four texts of 255 bytes.
std::string LongestPrintout() {
  std::string printout;
  for (int n = 1; n <= 1360; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "\x0F%4d", n);
    printout += number;
    for (int text = 0; text < 4; ++text) printout += " = " + std::string(255, 'X');
    printout += "\r\n";
  }
  return printout;
}

// 3 MB that no printer output looks like: bytes of every value.
std::string ThreeMegabytes() {
  std::string bytes(3000000, '\0');
  uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

void MakeFifo(const fs::path& path) {
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

void CopyExamplePrintout(const fs::path& dir) {
  fs::copy_file(test_support::ExamplesDir() / "expected-printout", dir / "LPT1");
}

void NothingToArrange(const fs::path&) {}

// A command under a fault. A case that leaves a field out has nothing put
// in its folder beforehand, no standard input, its standard output
// collected, no limits, and an empty folder afterwards.
struct FaultCase {
  const char* name;
  void (*arrange)(const fs::path& dir) = NothingToArrange;
  std::vector<std::string> args;
  std::string input = {};        // the standard input, unless stdin_path names a file
  std::string stdin_path = {};   // "/dev/zero"
  std::string stdout_path = {};  // "/dev/full", or a file in the test's folder; "": collected
  std::vector<pty_harness::Limit> limits = {};
  int status;
  std::string message;                 // part of the standard error
  std::vector<std::string> left = {};  // the folder afterwards (see Entries)
};

using test_support::PrintTo;

bool UsesAddressSpaceLimit(const FaultCase& c) {
  return std::any_of(c.limits.begin(), c.limits.end(),
                     [](const pty_harness::Limit& l) { return l.resource == RLIMIT_AS; });
}

class FaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, EndsWithOneLineAndStatus1AndLeavesOnlyWhatWasThere) {
  const FaultCase& c = GetParam();
  // The sanitizers reserve far more address space than any limit here.
  if (UsesAddressSpaceLimit(c) && pty_harness::Sanitized()) {
    GTEST_SKIP() << "an address-space limit leaves the sanitizers no room";
  }
  TempDir dir;
  c.arrange(dir.path);
  if (HasFatalFailure() || IsSkipped()) return;
  zkt_test::Conditions conditions;
  conditions.stdin_path = c.stdin_path;
  conditions.stdout_path = c.stdout_path.starts_with('/') || c.stdout_path.empty()
                               ? c.stdout_path
                               : (dir / c.stdout_path).string();
  conditions.limits = c.limits;

  ZktRun run = RunZkt(c.args, c.input, dir.path, conditions, kTimeout);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  // One line: no abort message, no second complaint.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(Entries(dir.path), c.left);
}

// The faults that a POSIX system's own means cause: memory and file-size
// limits, named pipes, links and device nodes; and what needs zkt pdf.
const std::vector<FaultCase> kPosixFaults = {

    // Out of memory: each input below once ended in an abort.
    {.name = "make_reads_dev_zero",
     .args = {"make", "NAME.ZKT"},
     .stdin_path = "/dev/zero",
     .limits = {{RLIMIT_AS, 256 * kMiB}},
     .status = 1,
     .message = "zkt make: the standard input holds more than 4194304 bytes"},
    {.name = "pdf_of_3_mb_under_16_mb",
     .arrange = [](const fs::path& dir) { WriteFile(dir / "big", ThreeMegabytes()); },
     .args = {"pdf", "big", "-o", "big.pdf"},
     .limits = {{RLIMIT_AS, 16 * kMiB}},
     .status = 1,
     .message = "zkt pdf: big holds 3000000 bytes, more than any printout of titlelist",
     .left = {"big"}},
    {.name = "pdf_of_3_mb_under_192_mb",
     .arrange = [](const fs::path& dir) { WriteFile(dir / "big", ThreeMegabytes()); },
     .args = {"pdf", "big", "-o", "big.pdf"},
     .limits = {{RLIMIT_AS, 192 * kMiB}},
     .status = 1,
     .message = "zkt pdf: big holds 3000000 bytes, more than any printout of titlelist",
     .left = {"big"}},
    {.name = "pdf_of_the_longest_printout_under_48_mb",
     .arrange = [](const fs::path& dir) { WriteFile(dir / "LPT1", LongestPrintout()); },
     .args = {"pdf", "-o", "list.pdf"},
     .limits = {{RLIMIT_AS, 48 * kMiB}},
     .status = 1,
     .message = "zkt pdf: out of memory",
     .left = {"LPT1"}},
    {.name = "pdf_of_dev_zero_on_the_standard_input",
     .args = {"pdf", "-", "-o", "list.pdf"},
     .stdin_path = "/dev/zero",
     .limits = {{RLIMIT_AS, 256 * kMiB}},
     .status = 1,
     .message = "zkt pdf: the standard input holds more than 1413040 bytes"},
    {.name = "dump_of_a_10_gb_file",
     .arrange =
         [](const fs::path& dir) {
           WriteFile(dir / "NAME.ZKT", "");
           // Sparse: it takes no room on the disk.
           if (truncate((dir / "NAME.ZKT").c_str(), 10LL << 30) != 0) {
             GTEST_SKIP() << "no file of 10 GB here";
           }
         },
     .args = {"dump", "NAME.ZKT"},
     .limits = {{RLIMIT_AS, 256 * kMiB}},
     .status = 1,
     .message = "zkt dump: NAME.ZKT holds 10737418240 bytes, more than twice a full table",
     .left = {"NAME.ZKT"}},
    // A file-size limit: the write fails, the temporary file goes.
    {.name = "make_under_a_file_size_limit",
     .args = {"make", "NAME.ZKT"},
     .input = Csv(1500),
     .limits = {{RLIMIT_FSIZE, 4096}},
     .status = 1,
     .message = "zkt make: cannot write NAME.ZKT: File too large"},
    {.name = "pdf_under_a_file_size_limit",
     .arrange = CopyExamplePrintout,
     .args = {"pdf", "-o", "list.pdf"},
     .limits = {{RLIMIT_FSIZE, 4096}},
     .status = 1,
     .message = "zkt pdf: cannot write list.pdf: File too large",
     .left = {"LPT1"}},
    {.name = "dump_into_a_file_under_a_file_size_limit",
     .arrange =
         [](const fs::path& dir) {
           fs::copy_file(test_support::ExamplesDir() / "KENNUNG.ZKT", dir / "KENNUNG.ZKT");
         },
     .args = {"dump", "KENNUNG.ZKT"},
     .stdout_path = "dump.txt",
     .limits = {{RLIMIT_FSIZE, 4096}},
     .status = 1,
     .message = "zkt dump: cannot write to the standard output: File too large",
     .left = {"KENNUNG.ZKT", "dump.txt"}},
    // A named pipe or a device to read: refused at once, never read.
    {.name = "pdf_of_a_named_pipe_without_a_writer",
     .arrange = [](const fs::path& dir) { MakeFifo(dir / "LPT1"); },
     .args = {"pdf", "-o", "list.pdf"},
     .status = 1,
     .message = "zkt pdf: LPT1 is a named pipe, not a file: capture the printout in a file first",
     .left = {"LPT1|"}},
    {.name = "pdf_of_a_link_to_dev_zero",
     .arrange = [](const fs::path& dir) { fs::create_symlink("/dev/zero", dir / "LPT1"); },
     .args = {"pdf", "-o", "list.pdf"},
     .limits = {{RLIMIT_AS, 256 * kMiB}},
     .status = 1,
     .message = "zkt pdf: LPT1 (a link to /dev/zero) is a character device, not a file",
     .left = {"LPT1@"}},
    {.name = "dump_of_a_named_pipe_without_a_writer",
     .arrange = [](const fs::path& dir) { MakeFifo(dir / "NAME.ZKT"); },
     .args = {"dump", "NAME.ZKT"},
     .status = 1,
     .message = "zkt dump: NAME.ZKT is a named pipe, not a file",
     .left = {"NAME.ZKT|"}},
    // Only a file is replaced by what zkt writes.
    {.name = "make_into_a_named_pipe",
     .arrange = [](const fs::path& dir) { MakeFifo(dir / "NAME.ZKT"); },
     .args = {"make", "NAME.ZKT"},
     .input = Csv(3),
     .status = 1,
     .message = "zkt make: cannot write NAME.ZKT: it is a named pipe, and only a file is replaced",
     .left = {"NAME.ZKT|"}},
    {.name = "make_into_a_link_to_dev_null",
     .arrange = [](const fs::path& dir) { fs::create_symlink("/dev/null", dir / "null"); },
     .args = {"make", "--table", "NAME", "null"},
     .input = Csv(3),
     .status = 1,
     .message = "zkt make: cannot write null (a link to /dev/null): it is a symbolic link",
     .left = {"null@"}},
    {.name = "make_into_a_device_node",
     .arrange =
         [](const fs::path& dir) {
           // As /dev/null is, made here so that nothing of the
           // system's is at stake.
           if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
             GTEST_SKIP() << "only root makes a device node";
           }
         },
     .args = {"make", "--table", "NAME", "null"},
     .input = Csv(3),
     .status = 1,
     .message = "zkt make: cannot write null: it is a character device",
     .left = {"null%"}},
    {.name = "pdf_into_a_named_pipe",
     .arrange =
         [](const fs::path& dir) {
           CopyExamplePrintout(dir);
           MakeFifo(dir / "list.pdf");
         },
     .args = {"pdf", "-o", "list.pdf"},
     .status = 1,
     .message = "zkt pdf: cannot write list.pdf: it is a named pipe",
     .left = {"LPT1", "list.pdf|"}},
    // zkt.exe has no pdf.
    {.name = "pdf_into_a_full_output",
     .arrange = CopyExamplePrintout,
     .args = {"pdf", "-o", "-"},
     .stdout_path = "/dev/full",
     .status = 1,
     .message = "zkt pdf: cannot write to the standard output: No space left on device",
     .left = {"LPT1"}}};

// A full output, which zkt.exe under wine meets too.
const std::vector<FaultCase> kFullOutputs = {
    // A full output.
    {.name = "help_into_a_full_output",
     .args = {"--help"},
     .stdout_path = "/dev/full",
     .status = 1,
     .message = "zkt: cannot write to the standard output: No space left on device"},
    {.name = "version_into_a_full_output",
     .args = {"--version"},
     .stdout_path = "/dev/full",
     .status = 1,
     .message = "zkt: cannot write to the standard output: No space left on device"},
    {.name = "command_help_into_a_full_output",
     .args = {"pdf", "--help"},
     .stdout_path = "/dev/full",
     .status = 1,
     .message = "zkt pdf: cannot write to the standard output: No space left on device"},
    {.name = "list_into_a_full_output",
     .arrange = test_support::CopyExamples,
     .args = {"list"},
     .stdout_path = "/dev/full",
     .status = 1,
     .message = "zkt list: cannot write to the standard output: No space left on device",
     .left = {"BRS.ZKT", "KENNUNG.ZKT", "NAME.ZKT", "VALOREN.ZKT"}},
    // The file is made; only the report of it is lost.
    {.name = "make_with_its_report_into_a_full_output",
     .args = {"make", "NAME.ZKT"},
     .input = Csv(1500),
     .stdout_path = "/dev/full",
     .status = 1,
     .message = "zkt make: cannot write to the standard output: No space left on device",
     .left = {"NAME.ZKT"}}};

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         testing::ValuesIn(zkt_test::UnderWine() ? std::vector<FaultCase>{}
                                                                 : kPosixFaults),
                         test_support::CaseName());
INSTANTIATE_TEST_SUITE_P(FullOutputs, FaultTest, testing::ValuesIn(kFullOutputs),
                         test_support::CaseName());

// zkt replaces a file by renaming a new one over it; the new one gets the
// old one's permissions, and, where the user may give them, its owner and
// group.
struct ReplaceCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  const char* output;
  fs::perms mode;
};

class ReplaceTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTest, KeepsThePermissionsAndOwnerOfTheFileItReplaces) {
  const ReplaceCase& c = GetParam();
  TempDir dir;
  CopyExamplePrintout(dir.path);
  const fs::path out = dir / c.output;
  WriteFile(out, "the old file");
  fs::permissions(out, c.mode);
  // Root may give a file away, so root's run must give it back.
  const bool root = geteuid() == 0;
  const uid_t uid = root ? 4321 : geteuid();
  const gid_t gid = root ? 4321 : getegid();
  ASSERT_EQ(chown(out.c_str(), uid, gid), 0);

  ZktRun run = RunZkt(c.args, c.input, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadFile(out), "the old file");
  EXPECT_EQ(fs::status(out).permissions(), c.mode);
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, uid);
  EXPECT_EQ(st.st_gid, gid);
}

// File modes and owners, and a preloaded library: POSIX only.
const std::vector<ReplaceCase> kReplaceCases = {
    ReplaceCase{"make_private_file",
                {"make", "NAME.ZKT"},
                Csv(3),
                "NAME.ZKT",
                fs::perms::owner_read | fs::perms::owner_write},
    ReplaceCase{"pdf_for_a_group",
                {"pdf", "-o", "list.pdf"},
                "",
                "list.pdf",
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read}};

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReplaceTest);
INSTANTIATE_TEST_SUITE_P(Outputs, ReplaceTest,
                         testing::ValuesIn(zkt_test::UnderWine() ? std::vector<ReplaceCase>{}
                                                                 : kReplaceCases),
                         test_support::CaseName());

// Memory running out at any moment of a command, not only where an
// address-space limit happens to strike: every memory request from the
// `from`-th on fails (the preloaded fault library), for `from` from 1 on in
// steps of `stride`, until a run no longer runs out. Each run that does ends
// with that one line and status 1 and leaves the folder as it was; the run
// that does not is the run without faults.
struct MemoryCase {
  const char* name;
  void (*arrange)(const fs::path& dir);
  std::vector<std::string> args;
  std::string input;
  int stride;
};

// Four tables in which every one of the 1360 titles has its line.
void WriteCompleteSet(const fs::path& dir) {
  table_builder::TableSet set;
  for (uint16_t n = 1; n <= 1360; ++n) {
    set.kennung.Put(n, n, "K");
    set.name.Put(n, n, "Titel " + std::to_string(n));
    set.brs.Put(n, n, "Z\x81rich");
    set.valoren.Put(n, n, "123456");
  }
  set.Write(dir);
}

// `out` with the folder `dir` named "DIR", as zkt check names its folder.
std::string InAnyFolder(std::string out, const fs::path& dir) {
  const std::string name = dir.string();
  for (size_t at; (at = out.find(name)) != std::string::npos;) out.replace(at, name.size(), "DIR");
  return out;
}

class MemoryTest : public testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryTest, RunningOutAtAnyRequestEndsWithOneLineAndNoFile) {
  if (pty_harness::Sanitized()) GTEST_SKIP() << "the sanitizers' allocator is their own";
  const MemoryCase& c = GetParam();
  const std::string out_of_memory = "zkt " + c.args[0] + ": out of memory\n";
  TempDir whole;
  c.arrange(whole.path);
  const std::vector<std::string> before = Entries(whole.path);
  const ZktRun normal = RunZkt(c.args, c.input, whole.path, kTimeout);
  ASSERT_NE(normal.err, out_of_memory);
  const std::vector<std::string> after = Entries(whole.path);

  int runs = 0;
  for (long from = 1;; from += c.stride) {
    ASSERT_LT(++runs, 1000) << "still out of memory from request " << from;
    TempDir dir;
    c.arrange(dir.path);
    zkt_test::Conditions conditions;
    conditions.inject_faults = true;
    conditions.env = {"TITLELIST_FAULT_MEMORY_FROM=" + std::to_string(from)};
    ZktRun run = RunZkt(c.args, c.input, dir.path, conditions, kTimeout);
    if (run.err != out_of_memory) {
      EXPECT_EQ(run.status, normal.status) << "from request " << from << ": " << run.err;
      EXPECT_EQ(InAnyFolder(run.out, dir.path), InAnyFolder(normal.out, whole.path))
          << "from request " << from;
      EXPECT_EQ(Entries(dir.path), after) << "from request " << from;
      break;
    }
    ASSERT_EQ(run.status, 1) << "from request " << from;
    ASSERT_EQ(Entries(dir.path), before) << "from request " << from;
  }
}

// A preloaded library fails the requests: POSIX only.
const std::vector<MemoryCase> kMemoryCases = {
    MemoryCase{"pdf",
               [](const fs::path& dir) {
                 WriteFile(dir / "LPT1", "\x0F   1 = ZRVL = Z\x81rcher = 704886 = Z\x81rich\r\n");
               },
               {"pdf", "-o", "list.pdf"},
               "",
               1},
    MemoryCase{"make", [](const fs::path&) {}, {"make", "--pad", "NAME.ZKT"}, Csv(3), 1},
    MemoryCase{"dump",
               [](const fs::path& dir) {
                 table_builder::Table names(tables::kNameSpec, 20);
                 for (uint16_t n = 1; n <= 20; ++n) names.Put(n, n, "Z\x81rich");
                 names.Write(dir);
               },
               {"dump", "NAME.ZKT"},
               "",
               1},
    // These take requests for every title: every 29th fails.
    MemoryCase{"list", WriteCompleteSet, {"list"}, "", 29},
    MemoryCase{"check", WriteCompleteSet, {"check", "."}, "", 1}};

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MemoryTest);
INSTANTIATE_TEST_SUITE_P(Commands, MemoryTest,
                         testing::ValuesIn(zkt_test::UnderWine() ? std::vector<MemoryCase>{}
                                                                 : kMemoryCases),
                         test_support::CaseName());

}  // namespace
