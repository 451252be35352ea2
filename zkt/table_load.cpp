/*
 * Moves the process into the chosen folder, then opens and fills the tables in load order. A
 * file's error code is recorded, not thrown, so the remaining files still load.
 */
#include "zkt/table_load.h"

#include <vector>

#include "runtime/error_status.h"
#include "runtime/port.h"
#include "zkt/cli.h"
#include "zkt/output.h"
#include "zkt/text_table.h"

namespace zkt {
namespace {

FileLoad LoadTableFile(const tables::TableSpec& spec, std::vector<uint8_t>& table) {
  FileLoad load;
  table.resize(spec.table_size());
  runtime::BlockFile file;
  load.open_error = runtime::OpenBlockFile(file, spec.file_name, tables::kBlockSize);
  load.entry = file.entry;
  // Runs even after a failed open. Its code takes precedence, and the open's is used only when the
  // fill reports 0.
  load.error = tables::FillTable(file, table.data(), table.size());
  load.file_size = file.size;  // as the load's size query found it
  if (load.error == 0) load.error = load.open_error;
  if (load.error == 0) {
    // Integer division drops a partial last block; after an error the count stays 0.
    load.loaded_blocks = tables::LoadedBlocks(file.size / tables::kBlockSize, table.size());
  }
  return load;
}

}  // namespace

void EnterFolderAndLoad(const CommandLine& line, std::string& dir, TableFiles& files) {
  dir = line.operands.empty() ? "." : line.operands[0];
  if (int error = runtime::EnterFolder(dir.c_str()); error != 0) {
    throw DataError("cannot enter the folder " + dir + ": " + runtime::ErrorDescription(error));
  }
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    files.loads[i] = LoadTableFile(*tables::kLoadOrder[i], files.tables[i]);
  }
}

}  // namespace zkt
