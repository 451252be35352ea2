/*
 * Checks how a path splits into folder and name, and how long its drive is, from tables of
 * expected results. One test body serves two instantiations: cases that hold on every system, and
 * a table picked at compile time for the system being built. The same spelling can stand in both
 * system tables with different results, as "data\NAME.ZKT" does: one name on POSIX, a folder and a
 * name on Windows.
 */
#include "runtime/path.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace runtime {
namespace {

struct PathCase {
  const char* name;
  const char* path;
  const char* folder;
  const char* base;
  // Characters the drive takes at the start of the path, colon included; 0 for none.
  size_t drive;
};

using test_support::PrintTo;

class PathTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathTest, SplitsIntoFolderAndName) {
  const PathCase& c = GetParam();
  // The view is compared with the expected C string by content, so an empty folder matches ""
  // wherever the view points.
  EXPECT_EQ(FolderOf(c.path), c.folder);
  EXPECT_EQ(BaseName(c.path), c.base);
  EXPECT_EQ(DriveLength(c.path), c.drive);
}

// What every system takes alike.
INSTANTIATE_TEST_SUITE_P(
    EverySystem, PathTest,
    testing::Values(PathCase{"name_alone", "NAME.ZKT", "", "NAME.ZKT", 0},
                    PathCase{"in_a_folder", "data/NAME.ZKT", "data/", "NAME.ZKT", 0},
                    PathCase{"from_the_root", "/srv/data/NAME.ZKT", "/srv/data/", "NAME.ZKT", 0},
                    PathCase{"folder_only", "data/", "data/", "", 0},
                    PathCase{"empty", "", "", "", 0}),
    test_support::CaseName());

// On a POSIX system only '/' separates: a '\' or a colon is part of a name.
constexpr PathCase kPosixPaths[] = {
    {"backslash", "data\\NAME.ZKT", "", "data\\NAME.ZKT", 0},
    {"drive_like", "C:NAME.ZKT", "", "C:NAME.ZKT", 0},
    {"both", "a\\b/C:x", "a\\b/", "C:x", 0},
};

// On Windows a '\' separates as a '/' does, and a path may start with a
// drive.
constexpr PathCase kWindowsPaths[] = {
    {"backslash", "data\\NAME.ZKT", "data\\", "NAME.ZKT", 0},
    {"both_kinds", "data/sub\\NAME.ZKT", "data/sub\\", "NAME.ZKT", 0},
    {"from_a_drive", "C:\\h\\NAME.ZKT", "C:\\h\\", "NAME.ZKT", 2},
    {"drive_and_name", "c:NAME.ZKT", "c:", "NAME.ZKT", 2},
    {"drive_alone", "Z:", "Z:", "", 2},
    {"network_share", "\\\\server\\share\\NAME.ZKT", "\\\\server\\share\\", "NAME.ZKT", 0},
    {"no_drive_letter", "1:NAME.ZKT", "", "1:NAME.ZKT", 0},
};

#ifdef _WIN32
// A reference to the array keeps its length in the type, which ValuesIn needs to go through the
// cases; a pointer would lose it.
constexpr auto& kThisSystemsPaths = kWindowsPaths;
#else
constexpr auto& kThisSystemsPaths = kPosixPaths;
#endif

INSTANTIATE_TEST_SUITE_P(ThisSystem, PathTest, testing::ValuesIn(kThisSystemsPaths),
                         test_support::CaseName());

}  // namespace
}  // namespace runtime
