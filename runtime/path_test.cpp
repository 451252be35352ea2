/*
 * Checks that FolderOf and BaseName cut a path just after its last slash, so that the two parts
 * joined give the path back.
 */
#include "runtime/path.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace runtime {
namespace {

// What every system takes alike; path_posix_test.cpp and path_win32_test.cpp
// have what is each system's own.
struct PathCase {
  const char* name;
  const char* path;
  // Keeps its closing slash, and is empty rather than "." for a name alone.
  const char* folder;
  // Empty when the path ends in a slash: "data/" is all folder.
  const char* base;
};

using test_support::PrintTo;

class PathTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathTest, SplitsIntoFolderAndName) {
  const PathCase& c = GetParam();
  EXPECT_EQ(FolderOf(c.path), c.folder);
  EXPECT_EQ(BaseName(c.path), c.base);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathTest,
    testing::Values(PathCase{"name_alone", "NAME.ZKT", "", "NAME.ZKT"},
                    PathCase{"in_a_folder", "data/NAME.ZKT", "data/", "NAME.ZKT"},
                    PathCase{"from_the_root", "/srv/data/NAME.ZKT", "/srv/data/", "NAME.ZKT"},
                    PathCase{"folder_only", "data/", "data/", ""}, PathCase{"empty", "", "", ""}),
    test_support::CaseName());

}  // namespace
}  // namespace runtime
