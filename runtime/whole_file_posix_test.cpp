#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/error_status.h"
#include "runtime/whole_file.h"
#include "tests/test_support.h"

namespace runtime {
namespace {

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
