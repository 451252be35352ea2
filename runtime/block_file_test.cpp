#include "runtime/block_file.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/error_status.h"
#include "tests/test_support.h"

namespace runtime {
namespace {

using test_support::WriteFile;

// What every system does alike; each system's file_test.cpp (posix/,
// win32/) has what is its own (on POSIX systems named pipes, file modes,
// names that differ in case).
//
// Runs each case in its own temporary folder as the current folder, since
// the program looks its files up there.
class BlockFileTest : public testing::Test {
 protected:
  void SetUp() override { ClearErrorStatus(); }
  void TearDown() override { ClearErrorStatus(); }
  test_support::InTempFolder folder_;
};

TEST_F(BlockFileTest, ReadsWholeBlocksOfARegularFile) {
  std::string bytes(300, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  WriteFile("DATA.ZKT", bytes);
  BlockFile file;
  EXPECT_EQ(OpenBlockFile(file, "DATA.ZKT", 128), 0);
  EXPECT_STREQ(file.entry, "DATA.ZKT");
  EXPECT_EQ(file.size, 300u);
  size_t blocks = 0;
  EXPECT_EQ(BlockFileSize(file, blocks), 0);
  EXPECT_EQ(blocks, 2u);
  std::string got(256, '?');
  EXPECT_EQ(ReadBlocks(file, got.data(), 2), 0);
  EXPECT_EQ(CloseBlockFile(file), 0);
  EXPECT_EQ(got, bytes.substr(0, 256));
  EXPECT_EQ(ErrorStatus(), 0);
  EXPECT_EQ(file.handle, kNoFile);
}

TEST_F(BlockFileTest, FileThatShrankAfterItsSizeWasTakenGivesAShortRead) {
  WriteFile("DATA.ZKT", std::string(384, 's'));
  BlockFile file;
  OpenBlockFile(file, "DATA.ZKT", 128);
  size_t blocks = 0;
  BlockFileSize(file, blocks);
  ASSERT_EQ(blocks, 3u);
  std::filesystem::resize_file("DATA.ZKT", 200);
  std::string got(384, '-');
  size_t bytes_read = 0;
  EXPECT_EQ(ReadBlocks(file, got.data(), blocks, &bytes_read), kErrorShortRead);
  EXPECT_EQ(bytes_read, 200u);
  EXPECT_EQ(ErrorStatus(), kErrorShortRead);
  EXPECT_EQ(got, std::string(200, 's') + std::string(184, '-')) << "what was read is kept";
  CloseBlockFile(file);
}

TEST_F(BlockFileTest, AMissingNameOrAFolderFailsAndLeavesTheFileClosed) {
  std::filesystem::create_directory("DIR.ZKT");
  struct Case {
    const char* name;
    uint16_t open_error;
  };
  for (const Case& c : {Case{"MISSING.ZKT", ENOENT}, Case{"DIR.ZKT", EISDIR}}) {
    ClearErrorStatus();
    BlockFile file;
    EXPECT_EQ(OpenBlockFile(file, c.name, 128), c.open_error) << c.name;
    EXPECT_EQ(ErrorStatus(), c.open_error) << c.name;
    EXPECT_EQ(file.handle, kNoFile) << c.name;
    // No entry of the name in any case, or the folder itself.
    EXPECT_STREQ(file.entry, c.open_error == ENOENT ? "" : c.name);

    // Every later operation on the file that is not open fails with 103.
    ClearErrorStatus();
    size_t blocks = 99;
    EXPECT_EQ(BlockFileSize(file, blocks), kErrorFileNotOpen);
    EXPECT_EQ(blocks, 0u);
    EXPECT_EQ(ErrorStatus(), kErrorFileNotOpen);
    ClearErrorStatus();
    char dest[128];
    EXPECT_EQ(ReadBlocks(file, dest, 1), kErrorFileNotOpen);
    EXPECT_EQ(ErrorStatus(), kErrorFileNotOpen);
    ClearErrorStatus();
    EXPECT_EQ(CloseBlockFile(file), kErrorFileNotOpen);
    EXPECT_EQ(ErrorStatus(), kErrorFileNotOpen);
  }
}

}  // namespace
}  // namespace runtime
