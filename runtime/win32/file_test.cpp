// Files read and written on Windows, with what only Windows has: device
// names that stand for the device in every folder, names that ignore case,
// and files that another program holds so that no other may read or
// replace them (a spreadsheet that has one open).

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/block_file.h"
#include "runtime/error_status.h"
#include "runtime/whole_file.h"
#include "runtime/win32/internal.h"
#include "tests/test_support.h"

namespace runtime {
namespace {

// What only Windows has. Each case runs in a temporary folder of its own as
// the current folder.
class WindowsBlockFileTest : public testing::Test {
 protected:
  void SetUp() override { ClearErrorStatus(); }
  void TearDown() override { ClearErrorStatus(); }
  test_support::InTempFolder folder_;
};

// A device's name opens the device in every folder: it fails as a name that
// is no file does, and is never read.
TEST_F(WindowsBlockFileTest, ADeviceNameIsNoFile) {
  BlockFile file;
  EXPECT_EQ(OpenBlockFile(file, "NUL", 128), ENOENT);
  EXPECT_EQ(file.handle, kNoFile);
  EXPECT_STREQ(file.entry, "NUL");
}

// Names ignore case already: the name asked for is the entry.
TEST_F(WindowsBlockFileTest, ANameInAnotherCaseIsTheSameFile) {
  test_support::WriteFile("name.zkt", std::string(128, 'n'));
  BlockFile file;
  EXPECT_EQ(OpenBlockFile(file, "NAME.ZKT", 128), 0);
  EXPECT_STREQ(file.entry, "NAME.ZKT");
  EXPECT_EQ(file.size, 128u);
  CloseBlockFile(file);
}

TEST_F(WindowsBlockFileTest, AFileAnotherProgramHoldsIsInUse) {
  test_support::WriteFile("NAME.ZKT", std::string(128, 'n'));
  HANDLE held = CreateFileW(L"NAME.ZKT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  BlockFile file;
  EXPECT_EQ(OpenBlockFile(file, "NAME.ZKT", 128), EBUSY);
  CloseHandle(held);
  EXPECT_STREQ(file.entry, "NAME.ZKT");
  char line[kFailureReportSize];
  const size_t size = FormatFailureReport(0, line);
  EXPECT_EQ(std::string(line, size),
            "titlelist: NAME.ZKT could not be opened (in use by another program); nothing was "
            "printed. Run 'zkt check' in this folder for details.\n");
}

// What only Windows has: device names that stand for the device in every
// folder, and files that another program holds so that no other may read
// or replace them (a spreadsheet that has one open). Each case runs in a
// temporary folder of its own as the current folder.
class WindowsWholeFileTest : public testing::Test {
 protected:
  test_support::InTempFolder folder_;
  WholeFileFacts facts_;
  std::string bytes_;
};

TEST_F(WindowsWholeFileTest, ADeviceNameIsNoFileToReadOrReplace) {
  for (const char* name : {"NUL", "nul.zkt"}) {
    facts_ = {};
    EXPECT_EQ(ReadWholeFile(name, 100, bytes_, facts_), kErrorNotAFile) << name;
    EXPECT_EQ(facts_.kind, FileKind::kCharacterDevice) << name;
  }
  facts_ = {};
  EXPECT_EQ(WriteFileAtomically("NUL", "x", 1, facts_), kErrorNotAFile);
  EXPECT_EQ(facts_.kind, FileKind::kCharacterDevice);
}

TEST_F(WindowsWholeFileTest, AFileAnotherProgramHoldsIsInUse) {
  test_support::WriteFile("NAME.ZKT", "old");
  HANDLE held = CreateFileW(L"NAME.ZKT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadWholeFile("NAME.ZKT", 100, bytes_, facts_), EBUSY);
  EXPECT_STREQ(ErrorDescription(EBUSY), "in use by another program");
  const int replaced = WriteFileAtomically("NAME.ZKT", "new", 3, facts_);
  CloseHandle(held);
  EXPECT_NE(replaced, 0);
  EXPECT_EQ(test_support::ReadFile("NAME.ZKT"), "old");
}

}  // namespace
}  // namespace runtime
