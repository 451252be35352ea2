#include "runtime/whole_file.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime/error_status.h"
#include "tests/test_support.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

// What every system does alike; each system's file_test.cpp (posix/,
// win32/) has what is its own. Each case runs in a temporary folder of its
// own as the current folder.

// A name in scripts that no single code page holds, as the program takes
// names: UTF-8.
constexpr char kWorldName[] = "Łódź Москва.zkt";

fs::path Utf8Path(std::string_view name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

// The entries of the current folder: nothing is left behind.
size_t Entries() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++count;
  return count;
}

class WholeFileTest : public testing::Test {
 protected:
  test_support::InTempFolder folder_;
  WholeFileFacts facts_;
  std::string bytes_ = "left over";
};

TEST_F(WholeFileTest, ReadsAFileUpToItsLimit) {
  WriteFile("DATA.ZKT", std::string(300, 'x'));
  EXPECT_EQ(ReadWholeFile("DATA.ZKT", 300, bytes_, facts_), 0);
  EXPECT_EQ(bytes_, std::string(300, 'x'));

  EXPECT_EQ(ReadWholeFile("DATA.ZKT", 299, bytes_, facts_), kErrorTooLarge);
  EXPECT_EQ(facts_.size, 300u);
  EXPECT_EQ(ReadWholeFile("MISSING.ZKT", 300, bytes_, facts_), ENOENT);
}

TEST_F(WholeFileTest, AFolderIsNotAFileAndIsNeverRead) {
  fs::create_directory("DIR.ZKT");
  EXPECT_EQ(ReadWholeFile("DIR.ZKT", 300, bytes_, facts_), kErrorNotAFile);
  EXPECT_EQ(facts_.kind, FileKind::kFolder);
}

TEST_F(WholeFileTest, ReadsAStreamToItsEndOrItsLimit) {
  WriteFile("stream", std::string(1000, 's'));
  for (size_t limit : {1000u, 999u}) {
    FileHandle file = kNoFile;
    uint64_t size = 0;
    FileKind kind = FileKind::kNone;
    ASSERT_EQ(OpenToRead("stream", file, size, kind), 0);
    EXPECT_EQ(ReadWholeStream(file, limit, bytes_), limit == 1000 ? 0 : kErrorTooLarge) << limit;
    if (limit == 1000) {
      EXPECT_EQ(bytes_, std::string(1000, 's'));
    }
    EXPECT_EQ(CloseFile(file), 0);
  }
}

TEST_F(WholeFileTest, WritesANewFileAndReplacesAnOldOneWhole) {
  EXPECT_EQ(WriteFileAtomically("NAME.ZKT", "new", 3, facts_), 0);
  EXPECT_EQ(ReadFile("NAME.ZKT"), "new");
  EXPECT_EQ(WriteFileAtomically("NAME.ZKT", "newer", 5, facts_), 0);
  EXPECT_EQ(ReadFile("NAME.ZKT"), "newer");
  EXPECT_EQ(Entries(), 1u) << "a temporary file is left";
}

TEST_F(WholeFileTest, AFolderInTheWayOrNoFolderLeavesEverythingAsItWas) {
  fs::create_directory("NAME.ZKT");
  EXPECT_EQ(WriteFileAtomically("NAME.ZKT", "new", 3, facts_), kErrorNotAFile);
  EXPECT_EQ(facts_.kind, FileKind::kFolder);
  EXPECT_TRUE(fs::is_directory("NAME.ZKT"));

  facts_ = {};
  EXPECT_EQ(WriteFileAtomically("nowhere/NAME.ZKT", "new", 3, facts_), ENOENT);
  EXPECT_TRUE(facts_.making_temporary);
  EXPECT_EQ(Entries(), 1u);
}

// Names are UTF-8 on every system, whatever else the system's code page can
// hold.
TEST_F(WholeFileTest, ANameInAnyScriptIsTheFilesName) {
  ASSERT_EQ(WriteFileAtomically(kWorldName, "bytes", 5, facts_), 0);
  EXPECT_EQ(ReadFile(Utf8Path(kWorldName)), "bytes");
  EXPECT_EQ(ReadWholeFile(kWorldName, 100, bytes_, facts_), 0);
  EXPECT_EQ(bytes_, "bytes");
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace runtime
