// The program's load of the four reference files, made for a tool that shows
// what a run would do: the same open, fill and close steps, into tables the
// caller owns, nothing shown on the screen, and the outcome of each file kept
// apart instead of in the one sticky error status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/reference_tables.h"

namespace tables {

// The whole 128-byte blocks that the load reads from a file of `file_blocks`
// blocks into a table of `table_size` bytes: never more than fit wholly.
size_t LoadedBlocks(size_t file_blocks, size_t table_size);

// What one file's load did.
struct FileLoad {
  // The error status its open, size query, read or close left; 0 when the
  // file loaded cleanly.
  uint16_t error = 0;
  // The error status just after the open: why the file could not be opened
  // (the steps after a failed open set their own codes over it).
  uint16_t open_error = 0;
  // The folder entry that was opened (the name may differ in case from the
  // table's file name); empty when the open failed.
  std::string opened_name;
  uint64_t file_size = 0;  // bytes, when opened
  size_t loaded_blocks = 0;
};

// Loads the table of `spec` from its file in the current folder into `table`
// (spec.table_size() bytes) with the program's own steps. The error status is
// cleared first, so the outcome is this file's alone.
FileLoad LoadTableFile(const TableSpec& spec, uint8_t* table);

// The four tables in memory of their own, and how each was loaded.
struct TableFiles {
  std::vector<uint8_t> kennung, name, brs, valoren;
  FileLoad loads[4];  // in load order: KENNUNG, NAME, BRS, VALOREN

  ReferenceTables view();
  // True when no load failed. A run of the program prints nothing at all
  // otherwise, since the error status would stay set.
  bool all_loaded() const;
};

// Loads all four from the current folder, in the program's order, each
// judged on its own (see FileLoad).
void LoadTableFiles(TableFiles& files);

}  // namespace tables
