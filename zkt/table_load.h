// The folder that zkt check and zkt list look at, loaded as titlelist would
// load it: the same open, fill and close of each reference file, into tables
// of the tool's own, with nothing shown and the outcome of each file kept
// apart. titlelist finds its files in the current folder, so these commands
// move into it first.
#pragma once

#include <cstdint>
#include <string>

#include "tables/owned_tables.h"
#include "zkt/cli.h"
#include "zkt/output.h"

namespace zkt {

// What one file's load did.
struct FileLoad {
  uint16_t open_error = 0;  // why the file could not be opened; 0 when it was
  uint16_t error = 0;       // the code of the load's last failed step; 0 when it loaded cleanly
  // The folder entry the open used (it may differ in case from the table's
  // file name); empty when there is none.
  std::string entry;
  uint64_t file_size = 0;  // bytes, when opened
  size_t loaded_blocks = 0;
};

// The four tables (tables, view()), and how each was loaded, in load order.
struct TableFiles : tables::OwnedTables {
  FileLoad loads[tables::kTableCount];
};

// The folder DIR of the command line of zkt check and zkt list, "[DIR]"
// (the current folder if none is given): makes it the current folder, a
// DataError when it cannot be entered, and loads the four reference files
// there as titlelist would. `dir` is DIR as given.
void EnterFolderAndLoad(const CommandLine& line, std::string& dir, TableFiles& files);

}  // namespace zkt
