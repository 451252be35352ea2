#include <errno.h>
#include <gtest/gtest.h>

#include "runtime/block_file.h"
#include "runtime/error_status.h"
#include "runtime/win32_internal.h"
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
  EXPECT_EQ(file.fd, -1);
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

}  // namespace
}  // namespace runtime
