/*
 * Checks that the folder part ends after the last '\' or '/', or after the drive's colon where no
 * separator follows, and that the name is the rest.
 */
#include <gtest/gtest.h>

#include "runtime/path.h"
#include "tests/test_support.h"

namespace runtime {
namespace {

// On Windows a '\' separates as a '/' does, and a path may start with a
// drive.
struct PathCase {
  const char* name;
  const char* path;
  // For "c:NAME.ZKT" this is "c:" with no '\' added, as "c:\" would mean the drive's root instead.
  const char* folder;
  const char* base;
  // 2 for a letter and its colon, otherwise 0: in "1:NAME.ZKT" the digit is no drive letter, so
  // the colon stays in the name.
  size_t drive;
};

using test_support::PrintTo;

class WindowsPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(WindowsPathTest, BackslashesAndDrivesSeparate) {
  const PathCase& c = GetParam();
  EXPECT_EQ(FolderOf(c.path), c.folder);
  EXPECT_EQ(BaseName(c.path), c.base);
  EXPECT_EQ(DriveLength(c.path), c.drive);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsPathTest,
    testing::Values(PathCase{"backslash", "data\\NAME.ZKT", "data\\", "NAME.ZKT", 0},
                    PathCase{"both_kinds", "data/sub\\NAME.ZKT", "data/sub\\", "NAME.ZKT", 0},
                    PathCase{"from_a_drive", "C:\\h\\NAME.ZKT", "C:\\h\\", "NAME.ZKT", 2},
                    PathCase{"drive_and_name", "c:NAME.ZKT", "c:", "NAME.ZKT", 2},
                    PathCase{"drive_alone", "Z:", "Z:", "", 2},
                    PathCase{"network_share", "\\\\server\\share\\NAME.ZKT", "\\\\server\\share\\",
                             "NAME.ZKT", 0},
                    PathCase{"no_drive_letter", "1:NAME.ZKT", "", "1:NAME.ZKT", 0}),
    test_support::CaseName());

}  // namespace
}  // namespace runtime
