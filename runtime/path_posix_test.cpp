/*
 * Checks where FolderOf and BaseName cut a path when only '/' separates, and that DriveLength
 * finds no drive even in a name that looks as if it had one.
 */
#include <gtest/gtest.h>

#include "runtime/path.h"
#include "tests/test_support.h"

namespace runtime {
namespace {

// On a POSIX system only '/' separates: a '\' or a colon is part of a name.
struct PathCase {
  const char* name;
  const char* path;
  const char* folder;
  const char* base;
};

using test_support::PrintTo;

class PosixPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(PosixPathTest, OnlyASlashSeparates) {
  const PathCase& c = GetParam();
  EXPECT_EQ(FolderOf(c.path), c.folder);
  EXPECT_EQ(BaseName(c.path), c.base);
  EXPECT_EQ(DriveLength(c.path), 0u);
}

// In "both" the search back from the end passes 'x', ':' and 'C' and stops behind the '/', so the
// folder is the first 4 characters, backslash included.
INSTANTIATE_TEST_SUITE_P(Paths, PosixPathTest,
                         testing::Values(PathCase{"backslash", "data\\NAME.ZKT", "",
                                                  "data\\NAME.ZKT"},
                                         PathCase{"drive_like", "C:NAME.ZKT", "", "C:NAME.ZKT"},
                                         PathCase{"both", "a\\b/C:x", "a\\b/", "C:x"}),
                         test_support::CaseName());

}  // namespace
}  // namespace runtime
