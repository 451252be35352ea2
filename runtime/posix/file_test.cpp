// Files read and written on a POSIX system, with what only POSIX systems
// have: named pipes, file modes, names that differ in case, open files that
// can be removed, and the system's own limit on a name's length.

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/block_file.h"
#include "runtime/error_status.h"
#include "runtime/whole_file.h"
#include "tests/test_support.h"

namespace runtime {
namespace {

using test_support::WriteFile;

// Runs each case in its own temporary folder as the current folder, since
// the program looks its files up there.
class BlockFilePosixTest : public testing::Test {
 protected:
  void SetUp() override { ClearErrorStatus(); }
  void TearDown() override { ClearErrorStatus(); }
  test_support::InTempFolder folder_;
};

// Opens a write-protected file as an ordinary user (root may write anything)
// and ends with 0 when it was read without an error.
[[noreturn]] void ReadWriteProtectedFile() {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::exit(2);
  BlockFile file;
  OpenBlockFile(file, "DATA.ZKT", 128);
  size_t blocks = 0;
  BlockFileSize(file, blocks);
  CloseBlockFile(file);
  std::exit(blocks == 1 && ErrorStatus() == 0 ? 0 : 1);
}

TEST_F(BlockFilePosixTest, WriteProtectedFileIsReadAllTheSame) {
  WriteFile("DATA.ZKT", std::string(128, 'r'));
  chmod("DATA.ZKT", 0444);
  chmod(folder_.dir.path.c_str(), 0755);
  EXPECT_EXIT(ReadWriteProtectedFile(), testing::ExitedWithCode(0), "");
}

TEST_F(BlockFilePosixTest, LowerCaseNameIsFoundWhenTheExactNameIsMissing) {
  WriteFile("data.zkt", std::string(128, 'l'));
  WriteFile("Data.Zkt", std::string(256, 'm'));  // "Data.Zkt" < "data.zkt" in byte order
  BlockFile file;
  EXPECT_EQ(OpenBlockFile(file, "DATA.ZKT", 128), 0);
  EXPECT_STREQ(file.entry, "Data.Zkt") << "the entry it opened";
  EXPECT_EQ(file.size, 256u);
  CloseBlockFile(file);
  EXPECT_EQ(ErrorStatus(), 0);
}

TEST_F(BlockFilePosixTest, ANameThatDiffersInCaseOrIsNoRegularFileFailsWithoutBlocking) {
  ASSERT_EQ(mkfifo("FIFO.ZKT", 0644), 0);  // no writer: opening it must not wait for one
  std::filesystem::create_directory("dir2.zkt");
  struct Case {
    const char* name;
    uint16_t open_error;
    const char* entry;  // what the open found there
  };
  for (const Case& c :
       {Case{"DIR2.ZKT", EISDIR, "dir2.zkt"}, Case{"FIFO.ZKT", ENOENT, "FIFO.ZKT"}}) {
    ClearErrorStatus();
    BlockFile file;
    EXPECT_EQ(OpenBlockFile(file, c.name, 128), c.open_error) << c.name;
    EXPECT_EQ(ErrorStatus(), c.open_error) << c.name;
    EXPECT_EQ(file.handle, kNoFile) << c.name;
    EXPECT_STREQ(file.entry, c.entry) << c.name;
  }
}

TEST_F(BlockFilePosixTest, FileRemovedAfterItsSizeWasTakenIsStillReadWhole) {
  WriteFile("DATA.ZKT", std::string(300, 'r'));
  BlockFile file;
  OpenBlockFile(file, "DATA.ZKT", 128);
  size_t blocks = 0;
  BlockFileSize(file, blocks);
  ASSERT_EQ(unlink("DATA.ZKT"), 0);  // an open file stays readable
  std::string got(300, '-');
  ReadBlocks(file, got.data(), blocks);
  EXPECT_EQ(ErrorStatus(), 0);
  EXPECT_EQ(got, std::string(256, 'r') + std::string(44, '-'))
      << "nothing past the blocks asked for";
  CloseBlockFile(file);
}

TEST_F(BlockFilePosixTest, OpeningAnOpenFileClosesItFirst) {
  WriteFile("A.ZKT", std::string(128, 'a'));
  WriteFile("B.ZKT", std::string(256, 'b'));
  auto open_files = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
  };
  auto before = open_files();
  BlockFile file;
  OpenBlockFile(file, "A.ZKT", 128);
  OpenBlockFile(file, "B.ZKT", 128);
  EXPECT_EQ(open_files(), before + 1);
  EXPECT_STREQ(file.entry, "B.ZKT");
  size_t blocks = 0;
  EXPECT_EQ(BlockFileSize(file, blocks), 0);
  EXPECT_EQ(blocks, 2u);
  CloseBlockFile(file);
  EXPECT_EQ(open_files(), before);
  EXPECT_EQ(ErrorStatus(), 0);
}

using test_support::PrintTo;
using test_support::TempDir;

// The temporary file's name is built in a buffer of the system's own limit
// on a name (kFileNameSize with its terminating zero), so it must refuse
// exactly the names the system refuses, and no name the system takes.
struct NameLengthCase {
  const char* name;
  size_t temporary_length;  // of ".NAME.XXXXXX" with its folders, without the zero
  int error;
};

class WriteNameLengthTest : public testing::TestWithParam<NameLengthCase> {
 protected:
  // Relative names, as the full ones would be longer than the system takes.
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path);
  }
  void TearDown() override {
    // Removed by relative names for the same reason.
    if (!path_.empty()) unlink(path_.c_str());
    for (std::string folder = folder_; !folder.empty();) {
      rmdir(folder.c_str());
      size_t slash = folder.rfind('/');
      folder.resize(slash == std::string::npos ? 0 : slash);
    }
    std::filesystem::current_path(old_cwd_);
  }
  TempDir dir_;
  std::filesystem::path old_cwd_;
  std::string folder_;  // the deepest of the nested folders
  std::string path_;
};

TEST_P(WriteNameLengthTest, RefusesOnlyWhatTheSystemRefuses) {
  const NameLengthCase& c = GetParam();
  // Folders of 100 characters, as deep as it takes, then a file name that
  // makes the temporary name exactly as long as the case says.
  const size_t path_length = c.temporary_length - 8;  // less "." and ".XXXXXX"
  while (folder_.size() + 101 + 60 < path_length) {
    folder_ += (folder_.empty() ? "" : "/") + std::string(100, 'd');
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0) << std::strerror(errno);
  }
  path_ = folder_ + "/" + std::string(path_length - folder_.size() - 1, 'f');
  ASSERT_EQ(path_.size(), path_length);

  WholeFileFacts facts;
  EXPECT_EQ(WriteFileAtomically(path_.c_str(), "bytes", 5, facts), c.error);
  if (c.error == 0) {
    EXPECT_EQ(test_support::ReadFile(path_), "bytes");
  } else {
    EXPECT_TRUE(facts.making_temporary);
    EXPECT_NE(access(path_.c_str(), F_OK), 0);
  }
  // No temporary file is left beside it.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    EXPECT_EQ(entry.path().filename().string(), path_.substr(folder_.size() + 1));
    ++entries;
  }
  EXPECT_EQ(entries, c.error == 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Names, WriteNameLengthTest,
                         testing::Values(NameLengthCase{"longest_taken", kFileNameSize - 1, 0},
                                         NameLengthCase{"one_too_long", kFileNameSize,
                                                        ENAMETOOLONG}),
                         test_support::CaseName());

}  // namespace
}  // namespace runtime
