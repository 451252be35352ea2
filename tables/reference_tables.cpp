#include "tables/reference_tables.h"

#include <algorithm>
#include <cstring>

#include "runtime/memory.h"

namespace tables {

uint8_t* LoadTable(const TableSpec& spec) {
  runtime::BlockFile file;
  runtime::OpenBlockFile(file, spec.file_name, kBlockSize);
  auto* table = static_cast<uint8_t*>(runtime::AllocateBlock(spec.table_size()));
  FillTable(file, table, spec.table_size());
  return table;
}

size_t LoadedBlocks(size_t file_blocks, size_t table_size) {
  return std::min(file_blocks, table_size / kBlockSize);
}

uint16_t FillTable(runtime::BlockFile& file, uint8_t* table, size_t table_size) {
  size_t file_blocks;
  uint16_t code = runtime::BlockFileSize(file, file_blocks);
  // A file larger than its table loads only the blocks that fit wholly.
  size_t filled;
  if (uint16_t read =
          runtime::ReadBlocks(file, table, LoadedBlocks(file_blocks, table_size), &filled)) {
    code = read;
  }
  // Records no file supplies read as key 0 with an empty text. Only what the
  // read left is cleared: the table's pages are touched once, not twice.
  std::memset(table + filled, 0, table_size - filled);
  if (uint16_t close = runtime::CloseBlockFile(file)) code = close;
  return code;
}

}  // namespace tables
