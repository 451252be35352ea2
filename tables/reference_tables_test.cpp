#include "tables/reference_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/error_status.h"
#include "tests/test_support.h"

namespace tables {
namespace {

using test_support::TempDir;

// `size` bytes that differ from zero and from each other's neighbours, so a
// byte read to the wrong place or not read at all shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + i % 251);
  return bytes;
}

struct LoadCase {
  const char* name;
  const TableSpec* spec;
  long file_size;  // -1: no file at all
  size_t bytes_loaded;
  uint16_t error;
};

using test_support::PrintTo;

class LoadTest : public testing::TestWithParam<LoadCase> {};

// The load's steps after the allocation, on a real file in a folder of its own.
TEST_P(LoadTest, ReadsTheWholeBlocksThatFitAndLeavesTheRestZero) {
  const LoadCase& c = GetParam();
  TempDir dir;
  std::string file_bytes = c.file_size < 0 ? "" : Pattern(static_cast<size_t>(c.file_size));
  if (c.file_size >= 0) test_support::WriteFile(dir / c.spec->file_name, file_bytes);

  runtime::ClearErrorStatus();
  std::vector<uint8_t> table(c.spec->table_size(), 0xEE);  // memory is not cleared
  runtime::BlockFile file;
  const std::string path = (dir / c.spec->file_name).string();
  runtime::OpenBlockFile(file, path.c_str(), kBlockSize);
  FillTable(file, table.data(), table.size());

  EXPECT_EQ(runtime::ErrorStatus(), c.error);
  EXPECT_EQ(file.handle, runtime::kNoFile) << "the file must be closed";
  std::string loaded(table.begin(), table.begin() + c.bytes_loaded);
  EXPECT_EQ(loaded, file_bytes.substr(0, c.bytes_loaded));
  EXPECT_EQ(std::count(table.begin() + c.bytes_loaded, table.end(), 0),
            static_cast<long>(table.size() - c.bytes_loaded))
      << "records no file supplied must read as zero";
  runtime::ClearErrorStatus();
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadTest,
    testing::Values(LoadCase{"empty", &kNameSpec, 0, 0, 0},
                    LoadCase{"under_one_block", &kNameSpec, 127, 0, 0},
                    LoadCase{"one_block", &kNameSpec, 128, 128, 0},
                    LoadCase{"tail_ignored", &kBrsSpec, 1000, 896, 0},
                    // Exactly 1500 records: the tail under a block is never read, so the
                    // last record or records are not loaded whole.
                    LoadCase{"kennung_full", &kKennungSpec, 10500, 10496, 0},
                    LoadCase{"name_full", &kNameSpec, 64500, 64384, 0},
                    LoadCase{"brs_full", &kBrsSpec, 64500, 64384, 0},
                    LoadCase{"valoren_full", &kValorenSpec, 13500, 13440, 0},
                    // Larger than the table: only the blocks that fit wholly.
                    LoadCase{"kennung_larger", &kKennungSpec, 50000, 10496, 0},
                    LoadCase{"valoren_larger", &kValorenSpec, 13568, 13440, 0},
                    // The failed open is followed by size, read and close of a file not open.
                    LoadCase{"missing", &kNameSpec, -1, 0, runtime::kErrorFileNotOpen}),
    test_support::CaseName());

// A read that brings less than the size promised keeps what came and clears
// the rest. Files under /sys give a real one: they claim a size of a whole
// page and hold a few bytes.
TEST(LoadShortRead, KeepsWhatCameAndClearsTheRest) {
  const char* path = "/sys/devices/system/cpu/online";
  std::string bytes = test_support::ReadFile(path);
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (bytes.empty() || error || size <= bytes.size()) {
    GTEST_SKIP() << path << " does not give a short read here";
  }
  runtime::ClearErrorStatus();
  std::vector<uint8_t> table(kKennungSpec.table_size(), 0xEE);
  runtime::BlockFile file;
  runtime::OpenBlockFile(file, path, kBlockSize);
  EXPECT_EQ(FillTable(file, table.data(), table.size()), runtime::kErrorShortRead);
  EXPECT_EQ(std::string(table.begin(), table.begin() + bytes.size()), bytes);
  EXPECT_EQ(std::count(table.begin() + bytes.size(), table.end(), 0),
            static_cast<long>(table.size() - bytes.size()));
  runtime::ClearErrorStatus();
}

TEST(ReferenceRecord, EncodesTextAndLittleEndianKey) {
  uint8_t record[7];
  ASSERT_TRUE(EncodeRecord(record, 4, 0x1234, "AB"));
  EXPECT_EQ(std::vector<uint8_t>(record, record + 7),
            (std::vector<uint8_t>{2, 'A', 'B', 0, 0, 0x34, 0x12}));
  EXPECT_EQ(RecordKey(record, 4), 0x1234);
  EXPECT_EQ(TextLength(record), 2);
  EXPECT_FALSE(EncodeRecord(record, 4, 1, "TOOLONG"));
}

}  // namespace
}  // namespace tables
