#include "tables/reference_tables.h"

#include <algorithm>
#include <cstring>

#include "runtime/block_file.h"
#include "runtime/console.h"
#include "runtime/memory.h"

namespace tables {

ReferenceTables g_tables;

void LoadTable(const char* file_name, std::string_view message, size_t table_size,
               uint8_t*& table) {
  runtime::ShowLine(message);
  runtime::BlockFile file;
  runtime::OpenBlockFile(file, file_name, kBlockSize);
  table = static_cast<uint8_t*>(runtime::AllocateBlock(table_size));
  FillTable(file, table, table_size);
}

void FillTable(runtime::BlockFile& file, uint8_t* table, size_t table_size) {
  // Records no file supplies read as key 0 with an empty text.
  std::memset(table, 0, table_size);
  // A file larger than its table loads only the blocks that fit wholly.
  size_t blocks = std::min(runtime::BlockFileSize(file), table_size / kBlockSize);
  runtime::ReadBlocks(file, table, blocks);
  runtime::CloseBlockFile(file);
}

void LoadReferenceTables() {
  LoadTable(kKennungSpec.file_name, kKennungSpec.loading_message, kKennungSpec.table_size(),
            g_tables.kennung);
  LoadTable(kNameSpec.file_name, kNameSpec.loading_message, kNameSpec.table_size(), g_tables.name);
  LoadTable(kBrsSpec.file_name, kBrsSpec.loading_message, kBrsSpec.table_size(), g_tables.brs);
  LoadTable(kValorenSpec.file_name, kValorenSpec.loading_message, kValorenSpec.table_size(),
            g_tables.valoren);
}

}  // namespace tables
