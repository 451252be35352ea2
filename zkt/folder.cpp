/*
 * Takes the folder from the command line, makes it the current one and loads each reference table
 * there, keeping a result per table so that one failed load doesn't stop the rest.
 */
#include "zkt/folder.h"

#include <cstring>
#include <vector>

#include "runtime/folder.h"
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
  load.error = tables::FillTable(file, table.data(), table.size());
  load.file_size = file.size;  // as the load's size query found it
  // The fill's own error wins; the open error counts only when filling reported none.
  if (load.error == 0) load.error = load.open_error;
  if (load.error == 0) {
    // Whole blocks only: at 128 bytes a block, a 300-byte file counts as 300 / 128 = 2.
    load.loaded_blocks = tables::LoadedBlocks(file.size / tables::kBlockSize, table.size());
  }
  return load;
}

}  // namespace

bool EnterFolderAndLoad(const Args& args, const char* help, Output& out, std::string& dir,
                        TableFiles& files) {
  CommandLine line = ParseCommandLine(args, {}, {}, 1, "give one folder only");
  // On help, `dir` and `files` stay untouched and the current folder is unchanged.
  if (line.help) {
    Say(out, help);
    return false;
  }
  dir = line.operands.empty() ? "." : line.operands[0];
  if (int error = runtime::EnterFolder(dir.c_str()); error != 0) {
    throw DataError("cannot enter the folder " + dir + ": " + std::strerror(error));
  }
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    // Slot i of both arrays follows kLoadOrder.
    files.loads[i] = LoadTableFile(*tables::kLoadOrder[i], files.tables[i]);
  }
  return true;
}

}  // namespace zkt
