#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/path.h"
#include "runtime/port.h"
#include "tests/test_support.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

// What every system does alike. Each case runs in a temporary folder of its
// own as the current folder.
class FolderTest : public testing::Test {
 protected:
  test_support::InTempFolder folder_;
};

TEST_F(FolderTest, TellsWhatANameIs) {
  test_support::WriteFile("NAME.ZKT", "x");
  fs::create_directory("DIR.ZKT");
  struct Case {
    const char* name;
    int error;
    FileKind kind;
  };
  for (const Case& c : {Case{"NAME.ZKT", 0, FileKind::kFile}, Case{"DIR.ZKT", 0, FileKind::kFolder},
                        Case{"MISSING.ZKT", ENOENT, FileKind::kNone}}) {
    FileKind kind = FileKind::kSocket;
    EXPECT_EQ(FindKind(c.name, kind), c.error) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
  }
  EXPECT_EQ(CheckReadable("NAME.ZKT"), 0);
  EXPECT_EQ(CheckReadable("MISSING.ZKT"), ENOENT);
}

// A folder's name in scripts that no single code page holds, entered and
// named back as the program takes names: UTF-8.
TEST_F(FolderTest, AFolderNamedInAnyScriptIsEnteredAndNamedBack) {
  const std::string name = "Łódź Москва";
  fs::create_directory(fs::path(std::u8string(name.begin(), name.end())));
  ASSERT_EQ(EnterFolder(name.c_str()), 0);
  char cwd[kFileNameSize];
  ASSERT_EQ(CurrentFolder(cwd), 0);
  EXPECT_EQ(BaseName(cwd), name) << cwd;
}

}  // namespace
}  // namespace runtime
