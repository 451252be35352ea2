// The forecast of the printer's open against the open itself: for every kind
// of LPT1 the forecast changes nothing, and the open then does what it said.

#include "runtime/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "tests/lpt1_kinds.h"
#include "tests/test_support.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

struct ForecastCase {
  const char* name;
  // Makes LPT1 in the current folder `dir`; false where the case cannot be
  // arranged here.
  std::function<bool(const TempDir& dir)> make;
  PrinterOutcome outcome;
};

using test_support::PrintTo;

// Every name under `dir`, links not followed.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.insert(entry.path().lexically_relative(dir).string());
  }
  return names;
}

// LPT1 as a link to `target`, owned by someone else, in a folder of `mode`.
bool ForeignLink(const TempDir& dir, const fs::path& target, mode_t folder_mode) {
  return lpt1_kinds::LinkTo(dir.path, target) && lpt1_kinds::GiveAway(dir / "LPT1") &&
         chmod(dir.path.c_str(), folder_mode) == 0;
}

// LPT1 as the operator's own link to printer.out, and that a link of
// someone else's to /dev/null, in a folder of `mode`.
bool LinkBehindOurLink(const TempDir& dir, mode_t folder_mode) {
  return lpt1_kinds::LinkTo(dir.path, "printer.out") && symlink("/dev/null", "printer.out") == 0 &&
         lpt1_kinds::GiveAway(dir / "printer.out") && chmod(dir.path.c_str(), folder_mode) == 0;
}

// LPT1 owned by `owner` and the folder by `folder_owner`, in a folder of
// `folder_mode`. Giving files away takes root.
bool Owned(const TempDir& dir, uid_t owner, uid_t folder_owner, mode_t folder_mode) {
  if (geteuid() != 0) return false;
  return lchown("LPT1", owner, owner) == 0 &&
         chown(dir.path.c_str(), folder_owner, folder_owner) == 0 &&
         chmod(dir.path.c_str(), folder_mode) == 0 && chmod("LPT1", 0666) == 0;
}

class ForecastTest : public testing::TestWithParam<ForecastCase> {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(dir_.path);
  }
  void TearDown() override {
    chmod(dir_.path.c_str(), 0700);
    fs::current_path(old_cwd_);
  }
  TempDir dir_;
  fs::path old_cwd_;
};

TEST_P(ForecastTest, ChangesNothingAndTheOpenThenDoesWhatItSaid) {
  if (!GetParam().make(dir_)) GTEST_SKIP() << "cannot be arranged here";
  const std::set<std::string> before = Entries(dir_.path);

  PrinterForecast forecast = ForecastPrinter(kPrinterName);
  EXPECT_EQ(forecast.outcome, GetParam().outcome);
  EXPECT_EQ(Entries(dir_.path), before);

  FileHandle fd;
  int error = OpenPrinterDevice(kPrinterName, fd);
  EXPECT_EQ(fd < 0, error != 0);
  switch (forecast.outcome) {
    case PrinterOutcome::kCreated:
    case PrinterOutcome::kOpened:
      EXPECT_EQ(error, 0) << std::strerror(error);
      break;
    case PrinterOutcome::kRefused:
      EXPECT_EQ(error, forecast.error)
          << std::strerror(error) << " against " << std::strerror(forecast.error);
      break;
    case PrinterOutcome::kIfReaderWaits: {
      EXPECT_EQ(error, ENXIO);
      int reader = open(kPrinterName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
      error = OpenPrinterDevice(kPrinterName, fd);
      EXPECT_EQ(error, 0) << std::strerror(error);
      close(reader);
      break;
    }
  }
  if (fd >= 0) close(static_cast<int>(fd));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ForecastTest,
    testing::Values(
        ForecastCase{"missing", [](const TempDir&) { return true; }, PrinterOutcome::kCreated},
        ForecastCase{"missing_in_a_folder_we_may_not_write",
                     [](const TempDir& d) {
                       // Root may write into any folder.
                       return geteuid() != 0 && chmod(d.path.c_str(), 0500) == 0;
                     },
                     PrinterOutcome::kRefused},
        ForecastCase{"plain_file", [](const TempDir& d) { return lpt1_kinds::PlainFile(d.path); },
                     PrinterOutcome::kOpened},
        ForecastCase{"read_only_file",
                     [](const TempDir& d) { return lpt1_kinds::ReadOnlyFile(d.path); },
                     // Root may write any file.
                     geteuid() == 0 ? PrinterOutcome::kOpened : PrinterOutcome::kRefused},
        ForecastCase{"folder", [](const TempDir& d) { return lpt1_kinds::Folder(d.path); },
                     PrinterOutcome::kRefused},
        ForecastCase{"named_pipe", [](const TempDir& d) { return lpt1_kinds::NamedPipe(d.path); },
                     PrinterOutcome::kIfReaderWaits},
        ForecastCase{"socket", [](const TempDir& d) { return lpt1_kinds::Socket(d.path); },
                     PrinterOutcome::kRefused},
        ForecastCase{"link_to_a_character_device",
                     [](const TempDir& d) { return lpt1_kinds::LinkTo(d.path, "/dev/null"); },
                     PrinterOutcome::kOpened},
        ForecastCase{"dangling_link_into_a_folder",
                     [](const TempDir& d) { return lpt1_kinds::DanglingLinkIntoAFolder(d.path); },
                     PrinterOutcome::kRefused},
        ForecastCase{
            "dangling_link_into_a_missing_folder",
            [](const TempDir& d) { return lpt1_kinds::DanglingLinkIntoAMissingFolder(d.path); },
            PrinterOutcome::kRefused},
        ForecastCase{"link_to_itself",
                     [](const TempDir& d) { return lpt1_kinds::LinkTo(d.path, "LPT1"); },
                     PrinterOutcome::kRefused},
        ForecastCase{"link_to_a_block_device",
                     [](const TempDir& d) { return lpt1_kinds::LinkToABlockDevice(d.path); },
                     PrinterOutcome::kRefused},
        ForecastCase{"someone_elses_link_in_a_folder_anyone_may_write",
                     [](const TempDir& d) { return ForeignLink(d, "/dev/null", 01777); },
                     PrinterOutcome::kRefused},
        ForecastCase{"someone_elses_link_in_a_folder_only_we_write",
                     [](const TempDir& d) { return ForeignLink(d, "/dev/null", 0755); },
                     PrinterOutcome::kOpened},
        // The rules hold for every link on the way, not for the name alone.
        ForecastCase{"someone_elses_link_behind_our_link_in_a_folder_anyone_may_write",
                     [](const TempDir& d) { return LinkBehindOurLink(d, 0777); },
                     PrinterOutcome::kRefused},
        ForecastCase{"someone_elses_link_behind_our_link_in_a_folder_only_we_write",
                     [](const TempDir& d) { return LinkBehindOurLink(d, 0755); },
                     PrinterOutcome::kOpened},
        ForecastCase{"someone_elses_file_in_a_sticky_shared_folder",
                     [](const TempDir& d) {
                       test_support::WriteFile("LPT1", "");
                       return Owned(d, 4242, 0, 01777);
                     },
                     PrinterOutcome::kRefused},
        ForecastCase{
            "someone_elses_pipe_in_a_sticky_shared_folder",
            [](const TempDir& d) { return mkfifo("LPT1", 0666) == 0 && Owned(d, 4242, 0, 01777); },
            PrinterOutcome::kRefused},
        ForecastCase{"the_folder_owners_file_in_a_sticky_shared_folder",
                     [](const TempDir& d) {
                       test_support::WriteFile("LPT1", "");
                       return Owned(d, 4242, 4242, 01777);
                     },
                     PrinterOutcome::kOpened},
        ForecastCase{"someone_elses_file_in_a_sticky_folder_only_a_group_writes",
                     [](const TempDir& d) {
                       test_support::WriteFile("LPT1", "");
                       return Owned(d, 4242, 0, 01775);
                     },
                     PrinterOutcome::kOpened}),
    test_support::CaseName());

// Someone who may write to the folder swaps a name on the way to the
// printer, in a tight loop, between the operator's own link to a plain file
// and a link of their own into a folder only the operator may enter: LPT1
// itself, or the operator's link that LPT1 leads to. However the opens and
// the swaps fall, nothing the program opens may be the protected file: the
// decision about a link and the open of its target must concern the same
// link.
struct RaceCase {
  const char* name;
  const char* swapped;  // the name that is swapped with the planted link
};

class PrinterRaceTest : public testing::TestWithParam<RaceCase> {};

TEST_P(PrinterRaceTest, ASwappedNameNeverLeadsTheOpenWhereTheDecisionDidNotLook) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user takes root";
  TempDir dir;
  const fs::path shared = dir.path / "shared";
  const fs::path secret = dir.path / "secret";
  fs::create_directory(shared);
  fs::create_directory(secret);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(secret.c_str(), 0700), 0);
  test_support::WriteFile(secret / "file", "");
  test_support::WriteFile(shared / "printout", "");
  const std::string swapped = GetParam().swapped;
  if (swapped != kPrinterName) fs::create_symlink(swapped, shared / kPrinterName);
  fs::create_symlink("printout", shared / swapped);
  fs::create_symlink(secret / "file", shared / "planted");
  ASSERT_EQ(lchown((shared / "planted").c_str(), 4242, 4242), 0);

  // The program opens LPT1 in the folder it was started in.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(shared);
  pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    // Ends by itself should the test be gone.
    for (long i = 0; i < 50'000'000 && getppid() != 1; ++i) {
      renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, "planted", RENAME_EXCHANGE);
    }
    _exit(0);
  }
  int opened = 0, refused = 0;
  for (int attempt = 0; attempt < 20'000; ++attempt) {
    FileHandle fd;
    if (OpenPrinterDevice(kPrinterName, fd) != 0) {
      ++refused;
      continue;
    }
    ++opened;
    EXPECT_EQ(write(fd, "x", 1), 1);
    close(static_cast<int>(fd));
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  fs::current_path(old_cwd);

  EXPECT_EQ(fs::file_size(secret / "file"), 0u) << "the printout went into the protected file";
  // Both links stood at the name while the program looked: the race ran.
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(fs::file_size(shared / "printout"), static_cast<uintmax_t>(opened));
}

INSTANTIATE_TEST_SUITE_P(Names, PrinterRaceTest,
                         testing::Values(RaceCase{"the_name_itself", kPrinterName},
                                         RaceCase{"a_link_behind_it", "hop"}),
                         test_support::CaseName());

}  // namespace
}  // namespace runtime
